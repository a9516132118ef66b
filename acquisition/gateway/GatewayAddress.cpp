#include "acquisition/gateway/GatewayAddress.h"

#include <charconv>
#include <string_view>

namespace {

constexpr std::string_view kSchemeEnd = "://";

[[noreturn]] void Refuse(const std::string& why) {
    throw BadPortName(why);
}

std::uint16_t PortNumber(std::string_view text, const std::string& name) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > 65535)
        Refuse("端口号无效：“" + std::string(text) + "”，应为 1 到 65535（" + name + "）");
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<GatewayAddress> ParseGatewayAddress(const std::string& name) {
    const std::size_t schemeEnd = name.find(kSchemeEnd);
    if (schemeEnd == std::string::npos) return std::nullopt;

    GatewayAddress address;
    const std::string_view scheme(name.data(), schemeEnd);
    if (scheme == "tcp")
        address.kind = GatewayAddress::Kind::ModbusTcp;
    else if (scheme == "rtu+tcp")
        address.kind = GatewayAddress::Kind::RtuOverTcp;
    else
        Refuse("不支持的连接方式：“" + std::string(scheme) +
               "://”。网关请写 tcp://主机[:端口] 或 rtu+tcp://主机:端口");

    std::string_view rest(name);
    rest.remove_prefix(schemeEnd + kSchemeEnd.size());
    std::string_view host;
    std::optional<std::string_view> port;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) Refuse("IPv6 地址缺少“]”：" + name);
        host = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') Refuse("地址格式无效：" + name);
            port = rest.substr(1);
        }
    } else {
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (colon != std::string_view::npos) port = rest.substr(colon + 1);
    }
    if (host.empty()) Refuse("地址中缺少主机：" + name);
    if (host.find_first_of("/?#@ ") != std::string_view::npos ||
        (port && port->find(':') != std::string_view::npos))
        Refuse("地址格式无效：" + name);
    address.host = std::string(host);
    if (port)
        address.port = PortNumber(*port, name);
    else if (address.kind == GatewayAddress::Kind::RtuOverTcp)
        Refuse("rtu+tcp:// 地址需要端口号：" + name);
    return address;
}
