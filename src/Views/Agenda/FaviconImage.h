#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

class FaviconService;
class QPainter;
class QPalette;
class QPointF;
class QRectF;

// The site icons that rows draw, on the main thread: an icon is asked of the site-icon service
// the first time a row of its host is painted, and rows are painted again when it arrives. A
// host whose icon could not be had keeps the link symbol until forgetFailures(), which the
// agenda calls each time it is shown, so the next showing asks again.
class FaviconImage : public QObject
{
    Q_OBJECT

public:
    // Over the shared service, or the given one (tests, the picture program).
    explicit FaviconImage(QObject* parent = nullptr);
    explicit FaviconImage(FaviconService& service, QObject* parent = nullptr);

    // The icon of the address's host once it has arrived; asks for it otherwise.
    std::optional<QImage> icon(const QUrl& url);
    void forgetFailures();
    // Whether the icon of the address's host is being asked for.
    bool isLoading(const QUrl& url) const;

    // The icon at 12 by 12 centred on the point, or the link symbol until there is one.
    void paint(QPainter* painter, const QPointF& center, const QUrl& url, const QPalette& palette);
    // The side of the square that paint() draws into.
    static int side();

Q_SIGNALS:
    void iconArrived();

private:
    void load(const QString& key, const QUrl& url);

    FaviconService* m_service;
    QCache<QString, QImage> m_icons;
    QSet<QString> m_loading;
    QSet<QString> m_failed;
};
