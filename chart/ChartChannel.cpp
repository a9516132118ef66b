#include "chart/ChartChannel.h"

Channel NewChannel(const std::string& name, const std::string& xAxisName,
                   const std::string& yAxisName) {
    Channel channel;
    channel.name = name;
    channel.title = name;
    channel.xAxisName = xAxisName;
    channel.yAxisName = yAxisName;
    return channel;
}
