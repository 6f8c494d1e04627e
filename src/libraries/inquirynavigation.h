#pragma once

#include <QUrl>

namespace Quadrel {

// Where the inquiry window lets a page go. The window shows the maker's
// site and nothing else: the site's pages stay in the view, a page of
// another site the user clicks for goes to the desktop's browser, and
// anything else (data:, file:, javascript:, a scheme some program of the
// desktop would take) goes nowhere.
enum class InquiryNavigation {
    InView,   // shown in the window
    Desktop,  // handed to the desktop's browser
    Refused,  // not followed
};

// url: where a page (or the program) asks to go; site: the address the
// program asked for, whose host and port are the site's; userClicked: the
// user asked for it (a link clicked), not a page by itself. A page of the
// site is an http or https address of the site's host and port.
InquiryNavigation inquiryNavigation(const QUrl &url, const QUrl &site, bool userClicked);

// What a frame inside a page may show: http and https pages of any site and
// empty frames; never a page made of the address itself (data:) or a file
// of this machine.
bool inquiryFrameAllowed(const QUrl &url);

// The https address of an http address (the port kept as given); other
// addresses as they are. The window asks the site over https first and
// takes the http address only when the site does not answer https.
QUrl secureAddress(const QUrl &address);

} // namespace Quadrel
