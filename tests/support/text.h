#pragma once

#include "platform/base/utf8.h"

// The tests' literals are UTF-8 source text, most of them Chinese.
inline QString u(const char *text)
{
    return Quadrel::utf8(text);
}
