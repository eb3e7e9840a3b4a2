#pragma once

#include <QListWidget>

namespace tarvolin::tools {

// The strip of effect templates: one preview picture per template, no captions, any drag
// accepted. A drop selects the template under the pointer (when there is one) and is announced.
class TemplateStrip : public QListWidget {
    Q_OBJECT
public:
    static constexpr int Thumbnail = 150;
    static constexpr int Border = 8;
    // The template's file name, kept on each item instead of a caption.
    static constexpr int TemplateFileRole = Qt::UserRole + 1;

    explicit TemplateStrip(QWidget* parent = nullptr);

    // Adds a template; a picture that cannot be decoded drops the template. Returns whether it was added.
    bool addTemplate(const QByteArray& picture, const QString& templateFile);
    QString templateFileAt(int row) const;

signals:
    // Something was dropped; the current row is the template to use (-1 when there is none).
    void dropped();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarvolin::tools
