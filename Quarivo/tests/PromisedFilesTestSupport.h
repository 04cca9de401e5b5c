#pragma once

// A drag source that promises files, as another program's mails come, and the pasteboard of such a
// drag.

#include "Platform/Core/Collections/Array.h"
#include "Platform/Core/Values/String.h"
#include "Platform/Gui/Pasteboard/Dragging.h"
#include "Platform/Gui/Pasteboard/Pasteboard.h"

#include <fstream>
#include <map>
#include <string>
#include <vector>

// Promises the names; the test writes the files into the folder it was given.
class MailSource : public Object, public DraggingSource {
    OBJECT_CLASS(MailSource)
public:
    std::vector<std::string> promised;
    // Written at once, when the destination asks.
    std::map<std::string, std::string> writtenAtOnce;
    Ref<String> folder;

    Array* namesOfPromisedFilesDroppedAtDestination(String* folderPath) override
    {
        folder = Ref<String>(folderPath);
        for (const auto& [name, content] : writtenAtOnce)
            std::ofstream(folderPath->utf8() + "/" + name) << content;
        Array::Elements names;
        for (const auto& name : promised)
            names.push_back(String::withUTF8(name));
        names_ = Array::withElements(std::move(names));
        return names_.get();
    }

    void write(const std::string& name, const std::string& content) const { std::ofstream(folder->utf8() + "/" + name) << content; }

private:
    Ref<Array> names_;
};

// A drag pasteboard promising files; with `mail` it says the files are mails.
Ref<Pasteboard> promisePasteboard(bool mail);
