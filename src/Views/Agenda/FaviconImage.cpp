/*
 * Gives painted rows a site icon without ever waiting for one. paint() asks icon(), which answers
 * from m_icons or starts a download through load() and returns nothing, so the link symbol is
 * drawn meanwhile. When the answer comes, the host leaves m_loading and its icon enters m_icons
 * with iconArrived(), or the host enters m_failed and is not asked for again until
 * forgetFailures().
 */
#include "Views/Agenda/FaviconImage.h"

#include "Services/FaviconService.h"
#include "Views/Agenda/RowPainting.h"
#include "Views/Components/Look.h"

#include <QCoro/QCoroTask>
#include <QPainter>
#include <QPointer>

namespace {

constexpr int kIconSide = 12;

// The address is taken by value because the coroutine's frame must keep it across the wait.
QCoro::Task<> fetch(FaviconService& service, QUrl url, QPointer<QObject> owner,
    std::function<void(std::optional<QImage>)> done)
{
    std::optional<QImage> image = co_await service.favicon(std::move(url));
    // The download is never cut short; a late answer for a view that went away is dropped.
    if (owner)
        done(std::move(image));
}

} // namespace

FaviconImage::FaviconImage(QObject* parent)
    : FaviconImage(FaviconService::shared(), parent)
{
}

FaviconImage::FaviconImage(FaviconService& service, QObject* parent)
    : QObject(parent)
    , m_service(&service)
    , m_icons(FaviconService::cacheLimit)
{
}

std::optional<QImage> FaviconImage::icon(const QUrl& url)
{
    const QString key = FaviconService::hostKey(url);
    if (key.isEmpty())
        return std::nullopt;
    if (const QImage* found = m_icons.object(key))
        return *found;
    // Rows repaint often; without both sets each repaint would ask again for an icon that is on
    // its way or could not be had.
    if (!m_loading.contains(key) && !m_failed.contains(key))
        load(key, url);
    return std::nullopt;
}

bool FaviconImage::isLoading(const QUrl& url) const
{
    return m_loading.contains(FaviconService::hostKey(url));
}

void FaviconImage::forgetFailures()
{
    m_failed.clear();
}

void FaviconImage::load(const QString& key, const QUrl& url)
{
    // Marked before the fetch starts: an answer that came at once would remove the mark first, and
    // the host would then stay loading.
    m_loading.insert(key);
    fetch(*m_service, url, this, [this, key](std::optional<QImage> image) {
        m_loading.remove(key);
        if (!image) {
            m_failed.insert(key);
            return;
        }
        // The cache owns the image and counts it as cost 1, so its limit is a number of icons.
        m_icons.insert(key, new QImage(std::move(*image)));
        Q_EMIT iconArrived();
    });
}

int FaviconImage::side()
{
    return qMax(kIconSide, Look::symbolSize(TextStyle::Caption));
}

void FaviconImage::paint(
    QPainter* painter, const QPointF& center, const QUrl& url, const QPalette& palette)
{
    if (const std::optional<QImage> image = icon(url)) {
        // Stretched to the square, whatever the icon's own proportions.
        const QRectF target(
            center.x() - kIconSide / 2.0, center.y() - kIconSide / 2.0, kIconSide, kIconSide);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(target, *image);
        painter->restore();
        return;
    }
    const int side = Look::symbolSize(TextStyle::Caption);
    RowPainting::drawSymbol(painter,
        QRectF(center.x() - side / 2.0, center.y() - side / 2.0, side, side),
        QStringLiteral("link"), Look::color(ColorRole::Secondary, palette));
}
