#pragma once
// Exceptions for the failures the class library reports. Each carries the
// user-facing message the error box shows.

#include <QString>
#include <exception>

namespace kuvo {

class KuvoError : public std::exception {
public:
    explicit KuvoError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// "ファイル %s は開けません"
class EFOpenError : public KuvoError {
public:
    // reason: why, in words the user can act on (none when unknown).
    explicit EFOpenError(const QString &path, const QString &reason = QString())
        : KuvoError(reason.isEmpty() ? QStringLiteral("ファイル %1 は開けません").arg(path)
                                     : QStringLiteral("ファイル %1 は開けません (%2)").arg(path, reason)) {}
};

// "ファイル %s を作成できません"
class EFCreateError : public KuvoError {
public:
    // reason: why, in words the user can act on (none when unknown).
    explicit EFCreateError(const QString &path, const QString &reason = QString())
        : KuvoError(reason.isEmpty() ? QStringLiteral("ファイル %1 を作成できません").arg(path)
                                     : QStringLiteral("ファイル %1 を作成できません (%2)").arg(path, reason)),
          reason_(reason) {}
    const QString &reason() const noexcept { return reason_; }

private:
    QString reason_;
};

// "'%s' は整数ではありません"
class EConvertError : public KuvoError {
public:
    explicit EConvertError(const QString &text)
        : KuvoError(QStringLiteral("'%1' は整数ではありません").arg(text)) {}
};

// "%s に書き込めません", with the settings file's path.
class EIniFileException : public KuvoError {
public:
    // reason: why, in words the user can act on (none when unknown).
    explicit EIniFileException(const QString &path, const QString &reason = QString())
        : KuvoError(reason.isEmpty() ? QStringLiteral("%1 に書き込めません").arg(path)
                                     : QStringLiteral("%1 に書き込めません (%2)").arg(path, reason)) {}
};

// An integer property given a value outside its range.
class ERangeError : public KuvoError {
public:
    using KuvoError::KuvoError;
};

} // namespace kuvo
