#pragma once
// A picture control: a fixed-size control that holds a picture (a bitmap,
// or none) and shows it at its top-left corner without stretching.

#include <QImage>
#include <QWidget>

#include <optional>

class TImage : public QWidget {
public:
    TImage(QWidget* parent, const char* name, int left, int top, int width, int height);

    // Loads a Windows bitmap file with the platform's bitmap reader. On
    // failure (missing, no regular file, unreadable, not a valid bitmap) the
    // control keeps the picture it held and false comes back. Never waits
    // for the file (OpenPlainFile).
    bool LoadFromFile(const QString& fileName);

    bool HasPicture() const { return FPicture.has_value(); }
    // The picture held, as 32-bit pixels: RGB for a bitmap, ARGB for an icon
    // picture, which keeps its transparency. Only valid with HasPicture().
    const QImage& Picture() const { return *FPicture; }
    void SetPicture(const QImage& picture);
    // An icon picture: drawn over the control's background, its transparent
    // pixels showing the background.
    void SetIconPicture(const QImage& argb);
    void Clear();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> FPicture;
};
