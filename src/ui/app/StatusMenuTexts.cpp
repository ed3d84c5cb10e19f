/*
 * Builds the status menu's computed texts and the shell's log descriptions from dictation values.
 * Language titles join a display name with a flag made of regional-indicator code points. Errors
 * and states are written as their case names, with any carried value in quotes. preview shortens
 * text for the log without splitting surrogate pairs. The helpers in the unnamed namespace serve
 * only flag and describe.
 */
#include "ui/app/StatusMenuTexts.h"

namespace StatusMenuTexts {

namespace {

// Expects uppercase A to Z, since each letter is offset from the first regional indicator. "US"
// gives U+1F1FA then U+1F1F8, which renderers draw as one flag. An empty string gives empty text.
QString regionalIndicators(const char* country)
{
    QString text;
    for (const char* c = country; *c; ++c) {
        const char32_t point = 0x1F1E6 + char32_t(*c - 'A');
        text += QString::fromUcs4(&point, 1);
    }
    return text;
}

// The log names match the enum's case names as written. A value outside the enum gives an empty
// string.
QString errorCaseName(TranscriptionError::Kind kind)
{
    using Kind = TranscriptionError::Kind;
    switch (kind) {
    case Kind::modelLoadFailed:
        return QStringLiteral("modelLoadFailed");
    case Kind::audioCaptureFailed:
        return QStringLiteral("audioCaptureFailed");
    case Kind::transcriptionFailed:
        return QStringLiteral("transcriptionFailed");
    case Kind::microphoneNotAvailable:
        return QStringLiteral("microphoneNotAvailable");
    case Kind::microphonePermissionDenied:
        return QStringLiteral("microphonePermissionDenied");
    case Kind::modelNotLoaded:
        return QStringLiteral("modelNotLoaded");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    case Kind::noAudioData:
        return QStringLiteral("noAudioData");
    case Kind::audioTooShort:
        return QStringLiteral("audioTooShort");
    case Kind::audioTooLong:
        return QStringLiteral("audioTooLong");
    }
    return {};
}

} // namespace

QString flag(TranscriptionLanguage language)
{
    switch (language) {
    case TranscriptionLanguage::english:
        return regionalIndicators("US");
    case TranscriptionLanguage::spanish:
        return regionalIndicators("ES");
    case TranscriptionLanguage::french:
        return regionalIndicators("FR");
    case TranscriptionLanguage::german:
        return regionalIndicators("DE");
    case TranscriptionLanguage::italian:
        return regionalIndicators("IT");
    case TranscriptionLanguage::portuguese:
        return regionalIndicators("PT");
    case TranscriptionLanguage::dutch:
        return regionalIndicators("NL");
    case TranscriptionLanguage::russian:
        return regionalIndicators("RU");
    case TranscriptionLanguage::chinese:
        return regionalIndicators("CN");
    case TranscriptionLanguage::japanese:
        return regionalIndicators("JP");
    case TranscriptionLanguage::korean:
        return regionalIndicators("KR");
    case TranscriptionLanguage::arabic:
        return regionalIndicators("SA");
    case TranscriptionLanguage::hindi:
        return regionalIndicators("IN");
    // Auto-detect has no country, so it gets no flag; languageTitle uses the globe text instead.
    case TranscriptionLanguage::autoDetect:
        return {};
    }
    return {};
}

QString languageTitle(TranscriptionLanguage language)
{
    if (language == TranscriptionLanguage::autoDetect) return autoDetect;
    // The display name, one space, then the flag's code points.
    return displayName(language) + QLatin1Char(' ') + flag(language);
}

QList<WhisperModelVariant> menuModels()
{
    return { WhisperModelVariant::baseEn, WhisperModelVariant::small, WhisperModelVariant::medium,
        WhisperModelVariant::largev3Turbo };
}

QString modelStatus(const std::optional<WhisperModelVariant>& loaded)
{
    return loaded ? displayName(*loaded) : noModelLoaded;
}

QString errorText(const TranscriptionError& error)
{
    const QString text = error.errorDescription();
    // An error with an empty description still gets visible text.
    return text.isEmpty() ? QStringLiteral("Unknown error") : text;
}

QString describe(const TranscriptionError& error)
{
    const QString name = errorCaseName(error.kind());
    using Kind = TranscriptionError::Kind;
    // Only these three kinds carry a detail string. It is placed inside the brackets and quotes as
    // it stands, as in modelLoadFailed("..."), so quotes inside the detail are not escaped.
    const bool carriesDetail = error.kind() == Kind::modelLoadFailed
        || error.kind() == Kind::audioCaptureFailed || error.kind() == Kind::transcriptionFailed;
    return carriesDetail ? name + QStringLiteral("(\"") + error.detail() + QStringLiteral("\")")
                         : name;
}

QString describe(const TranscriptionState& state)
{
    using Kind = TranscriptionState::Kind;
    switch (state.kind()) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::recording:
        return QStringLiteral("recording");
    case Kind::processing:
        return QStringLiteral("processing");
    case Kind::streaming:
        return QStringLiteral("streaming(\"") + state.partial() + QStringLiteral("\")");
    case Kind::completed:
        // A completed state without a result logs completed("").
        return QStringLiteral("completed(\"") + (state.result() ? state.result()->text : QString())
            + QStringLiteral("\")");
    case Kind::error:
        // An error state with no error value logs error().
        return QStringLiteral("error(")
            + (state.errorValue() ? describe(*state.errorValue()) : QString()) + QLatin1Char(')');
    }
    return {};
}

QString preview(const QString& text)
{
    // Counted in characters, so a cut never splits a surrogate pair.
    qsizetype end = 0;
    // Counts up to 50 characters. A high surrogate with a unit after it advances end by 2, so 50
    // characters outside the basic plane keep 100 code units. A lone trailing high surrogate
    // counts as one.
    for (int count = 0; end < text.size() && count < 50; ++count)
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    // The dots are added even when nothing was cut, so "abc" becomes "abc...".
    return text.left(end) + QStringLiteral("...");
}

} // namespace StatusMenuTexts
