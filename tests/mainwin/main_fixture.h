// The main window in a fresh prefix with the scripted dialog service, the real jar32 behind
// "c:\jar\jar32.exe", and readers for what the window shows: rows, totals, title, recent items.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <array>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/components/MSOfficeCaption.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace listingtest {

namespace fs = std::filesystem;

// One row of the member list: caption and the four sub-items.
struct Row {
    std::string name, size, attr, time, folder;
    bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "{" << r.name << " | " << r.size << " | " << r.attr << " | " << r.time << " | " << r.folder
              << "}";
}

inline std::string Win(const fs::path& p)
{
    return win32::ToWindowsPath(p.string());
}
// A name in Windows form as a Linux path.
inline fs::path Linux(const AnsiString& windowsName)
{
    return fs::path(win32::ToLinuxPath(windowsName.str()).value_or("<unmapped " + windowsName.str() + ">"));
}

class MainWindowTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir(); // drives, C:\windows\temp and the link C:\jar\jar32.exe
        script = std::make_unique<TScriptedDialogs>();
        main = new TMain(Application);
        Main = main;
        main->DoCreate();
        main->Jar32Path = "c:\\jar\\jar32.exe";
        main->TempFolder = main->SystemTempPath;
        main->MakeTempFiles();
        work = root / "work";
        fs::create_directories(work);
    }
    void TearDown() override
    {
        EXPECT_TRUE(script->Done()) << script->Report();
        delete main;
        Main = nullptr;
        script.reset();
        PrefixTest::TearDown();
    }

    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        TListItems* items = main->ListView->Items;
        for (int i = 0; i < items->Count; ++i) {
            TListItem* item = (*items)[i];
            Row r;
            r.name = item->Caption.Get().str();
            std::string* fields[] = {&r.size, &r.attr, &r.time, &r.folder};
            for (int k = 0; k < 4 && k < item->SubItems->Count; ++k)
                *fields[k] = AnsiString(item->SubItems->Strings[k]).str();
            rows.push_back(r);
        }
        return rows;
    }
    std::array<std::string, 3> Panels() const
    {
        std::array<std::string, 3> p;
        for (int i = 0; i < 3; ++i)
            p[i] = main->StatusBar1->Panels->Items[i]->Text.Get().str();
        return p;
    }
    void SetPanels(const char* a, const char* b, const char* c) { main->SetStatusBar(a, b, c); }
    std::string Title() const { return main->Caption.Get().str(); }
    std::string CaptionText() const { return main->MSOfficeCaption1->CaptionText->Caption.Get().str(); }
    bool ArchiveItemsEnabled() const { return main->AddBtn->Enabled; }
    std::vector<std::string> Recent() const
    {
        std::vector<std::string> r;
        for (int i = 0; i < main->RecentList->Count; ++i)
            r.push_back(AnsiString(main->RecentList->Strings[i]).str());
        return r;
    }
    std::array<std::string, 4> RecentCaptions() const
    {
        return {main->Recent1->Caption.Get().str(), main->Recent2->Caption.Get().str(),
                main->Recent3->Caption.Get().str(), main->Recent4->Caption.Get().str()};
    }
    // Adds a row as a listing would, to stand for an earlier archive's rows.
    void AddRow(const char* name, const char* folder = "\\")
    {
        TListItem* item = main->ListView->Items->Add();
        item->Caption = name;
        item->SubItems->Add("1");
        item->SubItems->Add("a---");
        item->SubItems->Add("2001-01-01 00:00:00");
        item->SubItems->Add(folder);
    }

    // A real drop of data on the main window, as the window system delivers it (the enter, then
    // the drop); true when the window took it, with the action it chose in taken.
    bool DropOnWindow(const QMimeData& data, Qt::DropActions offered = Qt::CopyAction,
                      Qt::DropAction* taken = nullptr)
    {
        QDragEnterEvent enter(QPoint(100, 150), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main->Widget(), &enter);
        QDropEvent drop(QPointF(100, 150), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(main->Widget(), &drop);
        if (taken != nullptr)
            *taken = drop.dropAction();
        Application->ProcessMessages();
        return drop.isAccepted();
    }
    // The data of a file manager's drag of these files.
    static void FileUrls(QMimeData& data, const std::vector<fs::path>& files)
    {
        QList<QUrl> urls;
        for (const fs::path& f : files)
            urls << QUrl::fromLocalFile(QString::fromStdString(f.string()));
        data.setUrls(urls);
    }

    // Runs jar32 as a job in folder (Windows form) with these arguments; true on success.
    bool Jar32(const std::string& arguments, const fs::path& folder)
    {
        const bool ok = main->Execute(main->Jar32Path + " " + AnsiString(arguments), Win(folder), false);
        main->Done();
        return ok;
    }
    // Writes the files (name relative to a fresh source folder, text) and adds them all to a new
    // archive; returns the archive's Windows name.
    std::string MakeArchive(const std::string& archiveName,
                            const std::vector<std::pair<std::string, std::string>>& files,
                            const std::string& switches = "")
    {
        const fs::path source = work / ("src-" + archiveName);
        for (const auto& [name, text] : files) {
            fs::create_directories((source / name).parent_path());
            kvtest::WriteText(source / name, text);
        }
        const std::string archive = Win(work / archiveName);
        EXPECT_TRUE(Jar32("a " + switches + " -r \"" + archive + "\" *.*", source));
        return archive;
    }

    std::unique_ptr<TScriptedDialogs> script;
    TMain* main = nullptr;
    fs::path work;
};

} // namespace listingtest
