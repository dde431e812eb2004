/*
 * Holds a caption as text, as a number, or both: AddOne parses the text once and then only counts,
 * and text() writes the count out when read.
 */
#include "window/store_caption.h"

#include "parsing/text_primitives.h"
#include "window/text_conversion.h"

void StoreCaption::SetCaption(const QString& caption) {
    caption_ = caption;
    // Makes the next AddOne parse the new caption.
    count_.reset();
    written_ = true;
}

void StoreCaption::AddOne() {
    if (!count_) {
        count_ = Module1::TextToNumber(TextView(caption_)); // a caption that is no number fails here
    }
    *count_ += 1;
    written_ = false;
}

const QString& StoreCaption::text() const {
    if (!written_) {
        caption_ = ToQString(Module1::NumberToText(*count_));
        written_ = true;
    }
    return caption_;
}
