/*
 * Stands in for the user's side of dialogs: a call is recorded first and then answered at once
 * from what the test queued, so nothing blocks. A test fills the queues before the action that
 * opens a dialog and reads the records afterwards. ScriptedDialogsScope puts the object into
 * Application and takes it out again.
 */
#pragma once

// Dialogs that tests script: message boxes are recorded, input queries are
// answered from a queue (nullopt stands for Cancel).

#include "platform/widgets/Forms.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ShownMessage {
    std::string text;
    std::string caption;
    TMsgIcon icon;
};

struct AskedQuery {
    std::string caption;
    std::string prompt;
    // The text the caller passed in, before any answer replaced it.
    std::string initial;
};

class ScriptedDialogs : public IDialogs {
public:
    std::vector<ShownMessage> messages;
    std::vector<AskedQuery> queries;
    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> openFileCaptions;
    std::vector<std::string> openFileFolders;
    std::vector<std::string> openFileFilters;
    std::deque<std::optional<std::string>> chosenFiles;
    // Runs while a message box would be open, to look at the window meanwhile.
    std::function<void(const ShownMessage&)> onMessage;

    void MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon) override {
        // Recorded before the callback runs, so onMessage already finds the message in the list.
        messages.push_back({text, caption, icon});
        if (onMessage)
            onMessage(messages.back());
    }

    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override {
        queries.push_back({caption, prompt, value});
        // An empty queue acts like Cancel; either way value keeps what the caller put in.
        if (answers.empty())
            return false;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        if (!answer)
            return false;
        // Cuts the answer to 255 bytes: one of 300 loses its last 45.
        value = answer->substr(0, 255);
        return true;
    }

    std::optional<std::string> OpenFile(const std::string& caption, const std::string& folder,
                                        const std::string& filter) override {
        // The three lists grow together, so one index describes one call.
        openFileCaptions.push_back(caption);
        openFileFolders.push_back(folder);
        openFileFilters.push_back(filter);
        if (chosenFiles.empty())
            return std::nullopt;
        std::optional<std::string> chosen = chosenFiles.front();
        chosenFiles.pop_front();
        return chosen;
    }
};

// Installs scripted dialogs into the application for one test's lifetime.
class ScriptedDialogsScope {
public:
    ScriptedDialogsScope() {
        auto owned = std::make_unique<ScriptedDialogs>();
        // Taken before the move, which leaves owned empty.
        dialogs_ = owned.get();
        Application.SetDialogs(std::move(owned));
    }
    ~ScriptedDialogsScope() { Application.SetDialogs(nullptr); }
    ScriptedDialogs& operator*() { return *dialogs_; }
    ScriptedDialogs* operator->() { return dialogs_; }

private:
    // Not owned: Application receives the object, so this must not be used once other dialogs are
    // set.
    ScriptedDialogs* dialogs_;
};
