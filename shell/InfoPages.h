#pragma once

#include "shell/Window.h"

/// The maker's web site; the help page is at /help/help.htm, the order page at /order.htm.
QString makerSite();

/// One of the four information pages of the Help menu (Form31 "Navigation", Form32
/// "Certification..", Form33 "Read Me", Form34 "Ordering"): a page of text with links to the
/// maker's web help. Return hides the page and shows the main window; the page keeps what it
/// shows, text typed into an unlocked page included, until the program ends.
class InfoPage : public Window {
    Q_OBJECT
public:
    explicit InfoPage(int page);
    void Command1_Click();

protected:
    void closeRequested() override { Command1_Click(); }
};

/// The About box: title, version, the edition's description, and System Info. Window name
/// `frmAbout`.
class AboutBox : public Window {
    Q_OBJECT
public:
    AboutBox();
    void cmdOK_Click();
    void cmdSysInfo_Click();

protected:
    bool load() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeRequested() override { cmdOK_Click(); }
};
