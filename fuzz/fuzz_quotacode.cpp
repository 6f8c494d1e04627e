#include "engine/quotacode.h"
#include "fuzzinput.h"

// Quota codes as rows and files hold them. A code that reads is written
// with its marks in their fixed order, and that text reads back as the same
// code, its step count to the last bit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(QuadrelFuzz::bytes(data, size));
    Quadrel::quotaChapter(text);
    Quadrel::quotaCodePrefix(text);
    Quadrel::QuotaCode code;
    if (!Quadrel::QuotaCode::parse(text, &code))
        return 0;
    code.libraryCode();
    code.breakdownCode();
    code.chapter();
    Quadrel::QuotaCode again;
    if (!Quadrel::QuotaCode::parse(code.format(), &again))
        abort();
    if (again.base != code.base || again.demolition != code.demolition || again.borrowed != code.borrowed
        || again.stepCode != code.stepCode || again.stepCount != code.stepCount)
        abort();
    return 0;
}
