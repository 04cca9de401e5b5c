#include "Platform/Graphics/Text/TextAttachment.h"

#include "Platform/Core/Files/FileWrapper.h"
#include "Platform/Core/Logging/LogLine.h"
#include "Platform/Core/Runtime/ClassBuilder.h"

DEFINE_CLASS(TextAttachment, Object);

TextAttachment::TextAttachment(Ref<FileWrapper> fileWrapper) : fileWrapper_(std::move(fileWrapper)) {}

TextAttachment::~TextAttachment() = default;

Ref<FileWrapper> TextAttachment::fileWrapper() const { return fileWrapper_; }

void TextAttachment::setFileWrapper(Ref<FileWrapper> fileWrapper) { fileWrapper_ = std::move(fileWrapper); }

void TextAttachment::setAttachmentCell(Object* cell)
{
    if (cell && !dynamic_cast<TextAttachmentCell*>(cell)) {
        writeLogLine("TextAttachment: " + cell->className() + " does not adopt TextAttachmentCell and is not set as cell");
        return;
    }
    cell_ = cell;
}
