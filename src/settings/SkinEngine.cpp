#include "settings/SkinEngine.h"

#include "settings/Skins.h"

#include <QApplication>

// The pictures live in a static library: nothing would pull them into the program unless they
// are named.
static void registerSkinImages()
{
    Q_INIT_RESOURCE(skinimages);
}

namespace lunor::gui {

void applyStoredSkin(const IniStore &config, const std::string &programFolder)
{
    static const bool imagesRegistered = (registerSkinImages(), true);
    (void)imagesRegistered;
    const std::optional<std::string> sheet = skins::storedStyleSheet(config, programFolder);
    const QString styleSheet = sheet
        ? QString::fromUtf8(sheet->data(), static_cast<qsizetype>(sheet->size()))
        : QString();
    // Setting a style sheet polishes every widget again: only a change is applied.
    if (qApp->styleSheet() != styleSheet)
        qApp->setStyleSheet(styleSheet);
}

} // namespace lunor::gui
