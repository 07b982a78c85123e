// The file browser on a form in a fresh prefix, with the scripted dialog service, and readers for
// what its rows show.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <linux/capability.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "filelist/listviewcomp.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/paths.h"
#include "tests/platform/vcl/active_window.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace browsertest {

namespace fs = std::filesystem;

// One row: the caption and the four sub-items (size, type, time, attributes for a folder row;
// type, total and free space for a drive row).
struct Row {
    std::string caption, size, type, time, attributes;
    int image = -1;
    int fields = 0; // sub-items the row holds
};

inline std::ostream& operator<<(std::ostream& os, const Row& r)
{
    return os << "{" << r.caption << " | " << r.size << " | " << r.type << " | " << r.time << " | "
              << r.attributes << "}";
}

// Root may read every folder; this drops the capabilities that let it (for this thread, which
// lists) so that a folder without read permission is unreadable as it is for any user.
class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        ok_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (!ok_)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ok_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutReadOverride()
    {
        if (ok_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
};

inline std::string Win(const fs::path& p)
{
    return win32::ToWindowsPath(p.string());
}

class BrowserTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        win32::PrefixDir();
        Application->Initialize();
        script = std::make_unique<TScriptedDialogs>();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(40, 40, 520, 360);
        view = new FilesListView(form.get());
        view->Parent = form.get();
        view->Align = alClient;
        view->ViewStyle = vsReport;
        view->MultiSelect = true;
        tree = root / "tree";
        fs::create_directories(tree);
    }
    void TearDown() override
    {
        EXPECT_TRUE(script->Done()) << script->Report();
        form.reset();
        script.reset();
        PrefixTest::TearDown();
    }

    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        for (int i = 0; i < view->Items->Count; ++i) {
            TListItem* item = (*view->Items)[i];
            Row r;
            r.caption = item->Caption.Get().str();
            r.image = item->ImageIndex;
            r.fields = item->SubItems->Count;
            std::string* parts[] = {&r.size, &r.type, &r.time, &r.attributes};
            for (int k = 0; k < 4 && k < r.fields; ++k)
                *parts[k] = AnsiString(item->SubItems->Strings[k]).str();
            rows.push_back(r);
        }
        return rows;
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> names;
        for (const Row& r : Rows())
            names.push_back(r.caption);
        return names;
    }
    std::optional<Row> Find(const std::string& caption) const
    {
        for (const Row& r : Rows())
            if (r.caption == caption)
                return r;
        return std::nullopt;
    }
    TListItem* Item(const std::string& caption) const
    {
        for (int i = 0; i < view->Items->Count; ++i)
            if ((*view->Items)[i]->Caption.Get().str() == caption)
                return (*view->Items)[i];
        return nullptr;
    }
    std::vector<std::string> ColumnCaptions() const
    {
        std::vector<std::string> captions;
        for (int i = 0; i < view->Columns->Count; ++i)
            captions.push_back(view->Columns->Items[i]->Caption.Get().str());
        return captions;
    }
    // Lists a folder as the add dialog does: set it, then reload.
    void Show(const fs::path& folder)
    {
        view->SetDirectory(Win(folder).c_str());
        view->Reload();
    }
    void ShowWindow()
    {
        form->Show();
        Application->ProcessMessages();
    }
    // The real view behind the control, shown and active, for input as a user makes it.
    QAbstractItemView* ActiveView()
    {
        ShowWindow();
        kvtest::ShowActive(*form);
        auto* v = qobject_cast<QAbstractItemView*>(view->ViewWidget());
        EXPECT_NE(nullptr, v);
        return v;
    }
    // A real double click of the left button in the middle of a row.
    void DoubleClick(TListItem* item)
    {
        ASSERT_NE(nullptr, item);
        QAbstractItemView* v = ActiveView();
        const TRect r = view->ItemRect(item);
        ASSERT_LT(r.Top, r.Bottom) << "the row is laid out";
        QPoint p =
            v->viewport()->mapFrom(view->Widget(), QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        Application->ProcessMessages();
    }
    // The error box the control shows for text.
    void ExpectError(const std::string& text) { script->ExpectBox(mtError, {mbOK}, text.c_str(), mrOk); }

    std::unique_ptr<TScriptedDialogs> script;
    std::unique_ptr<TForm> form;
    FilesListView* view = nullptr;
    fs::path tree;
};

} // namespace browsertest
