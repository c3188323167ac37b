/*
 * Draws two letter icons and serves them from a loopback server behind the shared FaviconService,
 * so the pictures get site icons without the network. install() needs a running QApplication,
 * because drawing text uses fonts. The host in each link must match the one in its served path:
 * bank.example.com is answered at /ip3/bank.example.com.ico.
 */
#include "SnapshotFavicons.h"

#include "LoopbackHttpServer.h"

#include "Services/FaviconService.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

QByteArray drawnIcon(const QColor& color, const QString& letter)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(0, 0, 32, 32), 7, 7);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letter);
    // Drawing has to be finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

namespace SnapshotFavicons {

QUrl bankLink()
{
    return QUrl(u"https://bank.example.com/rent"_s);
}

QUrl airlineLink()
{
    return QUrl(u"https://www.airline.example/booking/XK42"_s);
}

void install()
{
    // Both live as long as the program.
    static auto* server = new LoopbackHttpServer;
    server->setResponse(
        "/ip3/bank.example.com.ico", { 200, drawnIcon(QColor(0x0b, 0x8a, 0x5f), u"B"_s), {} });
    server->setResponse(
        "/ip3/www.airline.example.ico", { 200, drawnIcon(QColor(0xe6, 0x4a, 0x19), u"A"_s), {} });
    // The service is pointed at the server's own address, so the server must exist first.
    static auto* service = new FaviconService(server->url());
    FaviconService::setShared(service);
}

} // namespace SnapshotFavicons
