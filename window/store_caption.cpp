#include "store_caption.h"

#include "text_conversion.h"
#include "text_primitives.h"

void StoreCaption::SetCaption(const QString& caption) {
    caption_ = caption;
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
