#include "publish/PublishTrouble.h"

#include <mosquitto.h>

#include <system_error>

namespace publish {

ConnectionFailure DescribeConnectionFailure(const AttemptFailure& attempt) {
    if (attempt.connackCode > 0) {
        const std::string reason = mosquitto_connack_string(attempt.connackCode);
        // 4: bad user name or password; 5: not authorised (what Mosquitto answers for both).
        if (attempt.connackCode == 4 || attempt.connackCode == 5)
            return {TroubleKind::CredentialsRefused, reason};
        return {TroubleKind::Refused, reason};
    }
    if (!attempt.tlsReason.empty()) return {TroubleKind::Tls, attempt.tlsReason};
    if (attempt.timedOut) return {TroubleKind::Unreachable, "no answer from the broker in time"};
    switch (attempt.result) {
    case MOSQ_ERR_TLS:
        return {TroubleKind::Tls, "TLS error"};
    case MOSQ_ERR_ERRNO:
        return {TroubleKind::Unreachable, std::generic_category().message(attempt.systemError)};
    case MOSQ_ERR_EAI:
        return {TroubleKind::Unreachable, attempt.lookupReason.empty()
                                              ? "the host name could not be looked up"
                                              : attempt.lookupReason};
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
        return {TroubleKind::Unreachable, "the connection was closed before the broker answered"};
    default:
        return {TroubleKind::Unreachable, mosquitto_strerror(attempt.result)};
    }
}

std::string TroubleText(TroubleKind kind, const BrokerAddress& broker, const std::string& reason) {
    const std::string where = broker.where();
    switch (kind) {
    case TroubleKind::Unreachable:
        return "无法连接MQTT服务器 " + where + "（" + reason +
               "）。\n读数照常采集和记录，并在本机排队；服务器恢复后按顺序补发。";
    case TroubleKind::CredentialsRefused:
        return "MQTT服务器 " + where + " 拒绝了用户名或密码（" + reason +
               "）。\n读数照常采集和记录，并在本机排队；请检查 MQTT_USERNAME、MQTT_PASSWORD "
               "或凭据文件。";
    case TroubleKind::Refused:
        return "MQTT服务器 " + where + " 拒绝了连接（" + reason +
               "）。\n读数照常采集和记录，并在本机排队。";
    case TroubleKind::Tls:
        return "与MQTT服务器 " + where + " 的TLS连接失败（" + reason +
               "）：无法确认服务器的身份。\n读数不会发往未经验证的服务器，照常采集和记录，"
               "并在本机排队。";
    case TroubleKind::Dropping:
        return "MQTT发布队列已满（" + reason + " 条读数）：服务器 " + where +
               " 长时间无法送达，最早的读数正被丢弃并计数。\n数据记录不受影响。";
    }
    return reason;
}

std::string LossText(const BrokerAddress& broker, std::uint64_t dropped, std::size_t unsent) {
    std::string text;
    if (dropped > 0)
        text += "MQTT：本次运行共有 " + std::to_string(dropped) +
                " 条读数因发布队列已满被丢弃，未发往服务器 " + broker.where() + "。";
    if (unsent > 0) {
        if (!text.empty()) text += "\n";
        text += "MQTT：退出时仍有 " + std::to_string(unsent) + " 条读数未获服务器 " +
                broker.where() + " 确认，未能发布。";
    }
    if (!text.empty()) text += "\n数据记录不受影响。";
    return text;
}

} // namespace publish
