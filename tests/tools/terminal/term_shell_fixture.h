#pragma once
// A terminal view running real bash on a real pseudo-terminal, in a temporary working
// directory: commands are typed through the view, the screen is read from the model, and
// ChildReceives shows the bytes a program in the shell reads (through od) while an action
// runs. The prompt is the fixture's own "$ ", so no user, host or folder name shows. Clipboard copies land in a recording write provider; pastes come from Paste.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/desktop_clipboard.h"
#include "temp_dir.h"
#include "tools/glterminalwindow.h"

class ShellTerm
{
public:
    explicit ShellTerm(bool Start = true) : View(1), Dir("tarvik-term")
    {
        DesktopClipboard::SetWriteTextProvider([this](const std::string& Text) {
            std::lock_guard<std::mutex> Lock(CopiesMutex);
            Copies.push_back(Text);
            return true;
        });
        DesktopClipboard::SetReadTextProvider([this](const std::atomic<bool>&, std::string& Text) {
            std::lock_guard<std::mutex> Lock(CopiesMutex);
            Text = Paste;
            return true;
        });
        {
            std::lock_guard<std::mutex> Lock(View.Mutex);
            View.ResizeGrid(24, 80);
        }
        View.bHasFocus = true;
        if (Start)
            StartInDir();
    }

    ~ShellTerm()
    {
        View.StopClipboardRequest();
        View.StopShell();
        DesktopClipboard::SetWriteTextProvider(nullptr);
        DesktopClipboard::SetReadTextProvider(nullptr);
        if (!OldDir.empty())
            [[maybe_unused]] const int Ignored = chdir(OldDir.c_str());
    }

    // Starts the shell with the temporary directory as its working directory and waits for
    // its prompt. The prompt becomes a plain "$ " first: the shell's own shows the user, the
    // host and the folder, whose random letters may hold any marker a test waits for (or
    // waits to see gone), and the screen is cleared of it. The shell keeps its own prompt in
    // $ShellPrompt, for a test of the prompt itself.
    void StartInDir()
    {
        char Buffer[4096];
        if (getcwd(Buffer, sizeof(Buffer)))
            OldDir = Buffer;
        ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
        ASSERT_TRUE(View.StartShell());
        Type("ShellPrompt=$PS1; PS1='$ '; PROMPT_COMMAND=; clear; echo Q=R''EADY=Q\r");
        ASSERT_TRUE(WaitUntil([&]() {
            const std::string Shown = Screen();
            return Shown.rfind("Q=READY=Q\n$", 0) == 0;
        })) << Screen();
    }

    // Every shown row, trimmed, joined by line feeds (non-ASCII as '?').
    std::string Screen() const
    {
        std::lock_guard<std::mutex> Lock(View.Mutex);
        std::string Text;
        for (int r = 0; r < View.Rows; ++r) {
            std::string Row;
            for (int c = 0; c < View.Cols; ++c) {
                const std::uint32_t Cp = View.Grid[static_cast<size_t>(r) * View.Cols + c].Codepoint;
                if (Cp != 0)
                    Row.push_back(Cp < 128 ? static_cast<char>(Cp) : '?');
            }
            Text += Row.substr(0, Row.find_last_not_of(' ') + 1) + "\n";
        }
        return Text;
    }

    // The screen as one string without row breaks, for output that may wrap.
    std::string Joined() const
    {
        std::string Text = Screen();
        std::string Out;
        for (char c : Text)
            if (c != '\n')
                Out.push_back(c);
        return Out;
    }

    template <typename Predicate>
    static bool WaitUntil(Predicate Done, double Seconds = 30.0)
    {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
        while (!Done()) {
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    bool WaitForScreen(const std::string& Needle, double Seconds = 30.0)
    {
        return WaitUntil([&]() { return Screen().find(Needle) != std::string::npos; }, Seconds);
    }

    void Type(const std::string& Line) { View.WriteToPty(Line); }

    // Whether the terminal's foreground process group is led by a program of that name.
    bool ForegroundIs(const std::string& Name) const
    {
        const pid_t Group = tcgetpgrp(View.PtyFd);
        if (Group <= 0)
            return false;
        FILE* File = std::fopen(("/proc/" + std::to_string(Group) + "/comm").c_str(), "r");
        if (!File)
            return false;
        char Comm[64] = {};
        const bool Read = std::fgets(Comm, sizeof(Comm), File) != nullptr;
        std::fclose(File);
        return Read && std::string(Comm) == Name + "\n";
    }

    // Runs a command and returns what it printed between two markers (the screen is cleared
    // first, so the output has to fit on it).
    std::string Run(const std::string& Command)
    {
        const int K = ++Counter;
        Type("clear; echo QB$((" + std::to_string(K) + "))Q; " + Command + "; echo QE$((" + std::to_string(K) + "))Q\r");
        const std::string Begin = "QB" + std::to_string(K) + "Q";
        const std::string End = "QE" + std::to_string(K) + "Q";
        if (!WaitForScreen(End))
            return "<timeout>" + Screen();
        const std::string S = Screen();
        const size_t From = S.find(Begin);
        const size_t To = S.find(End);
        if (From == std::string::npos || To < From)
            return "<markers>" + S;
        std::string Out = S.substr(From + Begin.size(), To - From - Begin.size());
        while (!Out.empty() && (Out.front() == '\n' || Out.front() == ' '))
            Out.erase(Out.begin());
        while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' '))
            Out.pop_back();
        return Out;
    }

    // The first Count bytes a program in the shell reads while Send runs, as lower-case hex.
    std::string ChildReceives(size_t Count, const std::function<void()>& Send)
    {
        const int K = ++Counter;
        const std::string Begin = "QB" + std::to_string(K) + "Q";
        const std::string End = "QE" + std::to_string(K) + "Q";
        Type("clear; stty raw -echo; echo QB$((" + std::to_string(K) + "))Q; head -c " + std::to_string(Count) +
             " | od -An -tx1 -v | tr -d ' \\n'; echo; echo QE$((" + std::to_string(K) + "))Q; stty sane\r");
        if (!WaitForScreen(Begin))
            return "<not ready>" + Screen();
        // head has to be reading before the bytes arrive: wait until it holds the terminal.
        WaitUntil([&]() { return tcgetpgrp(View.PtyFd) != View.ChildPid; });
        Send();
        if (!WaitForScreen(End))
            return "<timeout>" + Screen();
        const std::string J = Joined();
        // An action that switched to the alternate screen leaves the first marker behind.
        const size_t Found = J.find(Begin);
        const size_t From = Found == std::string::npos ? 0 : Found + Begin.size();
        const size_t To = J.find(End);
        if (To == std::string::npos || To < From)
            return "<markers>" + J;
        std::string Hex;
        for (size_t i = From; i < To; ++i)
            if ((J[i] >= '0' && J[i] <= '9') || (J[i] >= 'a' && J[i] <= 'f'))
                Hex.push_back(J[i]);
        return Hex;
    }

    static std::string Hex(const std::string& Bytes)
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string Out;
        for (const char c : Bytes) {
            Out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
            Out.push_back(kDigits[static_cast<unsigned char>(c) & 15]);
        }
        return Out;
    }

    // Feeds bytes into the model as if the shell had printed them.
    void Feed(const std::string& Bytes)
    {
        std::lock_guard<std::mutex> Lock(View.Mutex);
        View.ProcessBytes(Bytes.data(), Bytes.size());
    }

    std::vector<std::string> TakeCopies()
    {
        std::lock_guard<std::mutex> Lock(CopiesMutex);
        std::vector<std::string> Out;
        Out.swap(Copies);
        return Out;
    }

    void SetPaste(const std::string& Text)
    {
        std::lock_guard<std::mutex> Lock(CopiesMutex);
        Paste = Text;
    }

    // Starts a paste and delivers it once the read finished, as Render would.
    void PasteNow()
    {
        View.PasteClipboardToPty();
        WaitUntil([&]() { return !View.ClipboardRequest.Running(); });
        View.ApplyClipboardRequest();
    }

    GLTerminalView View;
    tarvik_test::TempDir Dir;

private:
    std::mutex CopiesMutex;
    std::vector<std::string> Copies;
    std::string Paste;
    std::string OldDir;
    int Counter = 0;
};
