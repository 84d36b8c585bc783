#include "preview/chinese_variants.h"

#include <mutex>

#include <Config.hpp>
#include <Conversion.hpp>
#include <ConversionChain.hpp>
#include <Converter.hpp>
#include <Exception.hpp>
#include <Segmentation.hpp>
#include <Segments.hpp>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "storage/resources.h"

void TvlmFoldedText::Identity(std::u32string_view original) {
    text.assign(original);
    from.resize(text.size());
    to.resize(text.size());
    for (uint32_t i = 0; i < text.size(); ++i) from[i] = i, to[i] = i + 1;
}

struct TvlmChineseVariants::Impl {
    opencc::ConverterPtr converter;
};

std::string TvlmChineseVariants::ConfigPath() {
    return std::string(VL3_OPENCC_DATA_DIR) + "/tw2sp.json";
}

TvlmChineseVariants::TvlmChineseVariants() : impl_(std::make_unique<Impl>()) {
    try {
        opencc::Config config;
        impl_->converter = config.NewFromFile(ConfigPath());
    } catch (const std::exception& e) {
        throw plat::FileError(plat::AnsiToUtf8(vlmGet("fdVariantsMissing")) + " " + e.what());
    }
}

TvlmChineseVariants::~TvlmChineseVariants() = default;

const TvlmChineseVariants& TvlmChineseVariants::Shared() {
    // A failed load is tried again by the next search: the data may have been installed.
    static std::mutex lock;
    static std::unique_ptr<TvlmChineseVariants> shared;
    std::lock_guard<std::mutex> guard(lock);
    if (!shared) shared.reset(new TvlmChineseVariants());
    return *shared;
}

TvlmFoldedText TvlmChineseVariants::Fold(const TvlmFoldedText& in) const {
    TvlmFoldedText out;
    const std::string utf8 = plat::UnicodeToUtf8(in.text);
    // Segments keep their count through the conversion chain: segment i of the result is
    // the conversion of segment i of the input, which gives the character ranges.
    const opencc::SegmentsPtr segments = impl_->converter->GetSegmentation()->Segment(utf8);
    const opencc::SegmentsPtr converted = impl_->converter->GetConversionChain()->Convert(segments);
    size_t at = 0;  // characters of in.text consumed
    const size_t count = std::min(segments->Length(), converted->Length());
    for (size_t s = 0; s < count; ++s) {
        const size_t length = plat::Utf8ToUnicode(segments->At(s)).size();
        const std::u32string piece = plat::Utf8ToUnicode(converted->At(s));
        if (length == 0 || at + length > in.text.size()) break;
        if (piece.size() == length) {
            // A character for a character: each keeps its own place.
            for (size_t k = 0; k < length; ++k) {
                out.text += piece[k];
                out.from.push_back(in.from[at + k]);
                out.to.push_back(in.to[at + k]);
            }
        } else {
            // A phrase of another length (記憶體 -> 内存): characters at either end that
            // convert on their own as they did in the phrase keep their places, the rest
            // stands for the rest.
            auto single = [this](char32_t c) {
                return plat::Utf8ToUnicode(
                    impl_->converter->Convert(plat::UnicodeToUtf8(std::u32string(1, c))));
            };
            size_t head = 0, tail = 0;
            while (head < length && head < piece.size() &&
                   single(in.text[at + head]) == piece.substr(head, 1))
                ++head;
            while (tail + head < length && tail + head < piece.size() &&
                   single(in.text[at + length - 1 - tail]) == piece.substr(piece.size() - 1 - tail, 1))
                ++tail;
            const uint32_t midFrom = in.from[at + std::min(head, length - 1)];
            const uint32_t midTo = in.to[at + length - 1 - std::min(tail, length - 1)];
            for (size_t k = 0; k < piece.size(); ++k) {
                out.text += piece[k];
                if (k < head) {
                    out.from.push_back(in.from[at + k]);
                    out.to.push_back(in.to[at + k]);
                } else if (k >= piece.size() - tail) {
                    const size_t o = at + length - (piece.size() - k);
                    out.from.push_back(in.from[o]);
                    out.to.push_back(in.to[o]);
                } else {
                    out.from.push_back(midFrom);
                    out.to.push_back(midTo);
                }
            }
        }
        at += length;
    }
    // Whatever the converter left out is kept as it was.
    for (; at < in.text.size(); ++at) {
        out.text += in.text[at];
        out.from.push_back(in.from[at]);
        out.to.push_back(in.to[at]);
    }
    return out;
}
