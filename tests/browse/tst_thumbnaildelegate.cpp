// The grid's cells as painted: caption colour and weight and the frame's tint, read from pixels.
#include "TestSupport.h"
#include "browse/CustomerSession.h"
#include "browse/PhotoListModel.h"
#include "browse/ThumbnailDelegate.h"
#include "data/Command.h"
#include "data/ProgramFolder.h"

#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

class ThumbnailDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void captionsAndFramesFromTheModel();
};

namespace {

// The caption's rectangle in cell coordinates, which the delegate's frame layout determines.
constexpr QRect CaptionArea{10, 163, 148, 25};

// Paints one cell over white, in an image the size of the delegate's frame, enabled and optionally
// selected.
QImage paintCell(const ThumbnailDelegate& delegate, const QModelIndex& index, bool selected) {
    QImage image(delegate.frame().size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    delegate.paint(&painter, option, index);
    return image;
}

struct Ink {
    int pixels = 0;
    QColor colour;
};

// The caption's strongly coloured pixels: how many, and the most saturated/darkest one.
Ink captionInk(const QImage& cell) {
    // strength adds darkness (765 minus the channel sum) to saturation (max minus min). Black and
    // pure red both score 765 and white scores 0. A grey of value g scores 765-3g, so the 300
    // cutoff keeps greys up to 155 and drops pale anti-aliased edges.
    Ink ink;
    int best = -1;
    for (int y = CaptionArea.top(); y <= CaptionArea.bottom(); ++y) {
        for (int x = CaptionArea.left(); x <= CaptionArea.right(); ++x) {
            const QColor c = QColor::fromRgb(cell.pixel(x, y));
            const int strength = 255 * 3 - (c.red() + c.green() + c.blue()) +
                                 std::max({c.red(), c.green(), c.blue()}) -
                                 std::min({c.red(), c.green(), c.blue()});
            if (strength < 300)
                continue;
            ++ink.pixels;
            // The strict comparison keeps the first pixel on a tie.
            if (strength > best) {
                best = strength;
                ink.colour = c;
            }
        }
    }
    return ink;
}

} // namespace

// IMG_2000 and IMG_3000 are chosen, and IMG_3000 is also changed through applyChange, so the three
// cells show three different states.
void ThumbnailDelegateTest::captionsAndFramesFromTheModel() {
    test::ProgramFolderFixture program;
    QTemporaryDir photos;
    // The same caption text in every state, so ink counts compare the weight alone.
    const QStringList names{u"IMG_1000.jpg"_s, u"IMG_2000.jpg"_s, u"IMG_3000.jpg"_s};
    for (const QString& name : names)
        test::writeFile(photos.filePath(name), "x");
    CustomerSession session(program.file(data::ProgramFolder::SelectionTemplate));
    session.load(photos.path(), false);
    session.choose({names[1], names[2]});
    // The update gives IMG_3000's pic row a non-empty dalei.
    session.applyChange({names[2]}, u"添加制作要求"_s, [&] {
        data::Command(session.selection(),
                      u"update pic set dalei='IMG_3000.jpg' where fname='IMG_3000.jpg'"_s)
            .execute();
    });
    PhotoListModel model;
    // The model takes the folder and grid order first, then the session that supplies each photo's
    // state.
    model.setPhotos(session.folder(), session.gridOrder());
    model.setSession(&session);

    ThumbnailDelegate delegate(nullptr);
    const QImage plain = paintCell(delegate, model.index(0), false);
    const QImage chosen = paintCell(delegate, model.index(1), false);
    // The third cell is painted selected, so one image shows both the blue caption and the tinted
    // frame.
    const QImage withRequirements = paintCell(delegate, model.index(2), true);

    const Ink black = captionInk(plain);
    const Ink red = captionInk(chosen);
    const Ink blue = captionInk(withRequirements);
    // More than 20 strong pixels shows the caption was actually drawn.
    QVERIFY(black.pixels > 20);
    QVERIFY2(black.colour.red() < 80 && black.colour.green() < 80 && black.colour.blue() < 80,
             qPrintable(black.colour.name()));
    QVERIFY2(red.colour.red() > 200 && red.colour.green() < 80 && red.colour.blue() < 80,
             qPrintable(red.colour.name()));
    QVERIFY2(blue.colour.blue() > 200 && blue.colour.red() < 80 && blue.colour.green() < 80,
             qPrintable(blue.colour.name()));
    // Bold: the same text in red covers clearly more pixels than in the normal weights.
    QVERIFY2(red.pixels > black.pixels * 11 / 10, qPrintable(u"%1 %2"_s.arg(red.pixels).arg(black.pixels)));
    // The bold red caption must also outweigh the blue one.
    QVERIFY2(red.pixels > blue.pixels * 11 / 10, qPrintable(u"%1 %2"_s.arg(red.pixels).arg(blue.pixels)));

    // The frame: plain as loaded for an unselected cell, tinted for a selected one.
    const QImage frame = delegate.frame();
    const QPoint body(12, 100); // on the card, outside the thumbnail area
    // Since the frame pixel is checked below to be opaque, drawing it on white must reproduce it
    // exactly.
    const QRgb onWhite = plain.pixel(body);
    const QRgb tinted = withRequirements.pixel(body);
    QCOMPARE(qAlpha(frame.pixel(body)), 255);
    QCOMPARE(onWhite, frame.pixel(body) | 0xff000000u);
    // Selection tints the frame pixel by −50 red, +20 green and −50 blue, clamped to 0–255. For
    // example, (200,200,200) becomes (150,220,150).
    QCOMPARE(qRed(tinted), std::max(0, qRed(onWhite) - 50));
    QCOMPARE(qGreen(tinted), std::min(255, qGreen(onWhite) + 20));
    QCOMPARE(qBlue(tinted), std::max(0, qBlue(onWhite) - 50));
}

QTEST_MAIN(ThumbnailDelegateTest)
#include "tst_thumbnaildelegate.moc"
