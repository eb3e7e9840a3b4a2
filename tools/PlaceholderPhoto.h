#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QSize>

namespace tarvolin::tools {

// The picture a template shows in a slot before a customer's photo takes its place: a calm
// landscape in the slot's colours with the slot's number, as a JPEG file of exactly `size`.
class PlaceholderPhoto {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::PlaceholderPhoto)

public:
    static QByteArray jpeg(const QSize& size, int slot);
};

} // namespace tarvolin::tools
