// A drop's data as the platform hands it from another program (a file manager), for the tests
// and the benchmark: the text of its uri-list, turned into URLs by QMimeData's own conversion
// only when another type than the text is asked for, as Qt's drop data of another process does.
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QStringList>
#include <QVariant>

class PlatformDropData : public QMimeData {
  public:
    explicit PlatformDropData(QByteArray uriList) : uriList_(std::move(uriList)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& format) const override { return format == QLatin1String("text/uri-list"); }

  protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override {
        if (format != QLatin1String("text/uri-list"))
            return {};
        if (type.id() == QMetaType::QByteArray)
            return uriList_;
        auto* self = const_cast<PlatformDropData*>(this);
        self->setData(format, uriList_);
        QVariant converted = QMimeData::retrieveData(format, type);
        self->clear();
        return converted;
    }

  private:
    QByteArray uriList_;
};
