#include "service/mqtt/mqtt_topics.h"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "polling/site/site.h"
#include "polling/usage_error.h"
#include "service/mqtt/discovery.h"
#include "tests/support/temp_directory.h"

namespace fieldline::service {
namespace {

using nlohmann::json;
using testing::HasSubstr;

Site SiteWith(const std::string& mqtt, const std::string& unit = R"("unit": "room-7",)") {
  const TempDirectory directory;
  directory.WriteFile("site.json", "{" + unit + R"( "lines": {"A": {"path": "/dev/null", "settings": "9600,n,8,1",
    "devices": {"cold/aisle": {"kind": "envir", "publish": "change",
                               "scale": {"register_1": {"factor": 10, "unit": "°C"}}}}}}, "mqtt": )" +
                                       mqtt + "}");
  return ReadSite(directory.Path("site.json"));
}

std::string Refusal(const std::string& mqtt, const std::string& unit = R"("unit": "room-7",)") {
  try {
    SiteWith(mqtt, unit);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "taken";
}

TEST(MqttTopics, NamesOfDevicesStayApartAndBelowTheUnit) {
  const MqttTopics topics("site/a", "room-7");
  EXPECT_EQ(topics.Status(), "site/a/room-7/status");
  EXPECT_EQ(topics.State("a/b+#%\n"), "site/a/room-7/a%2Fb%2B%23%25%0A/state");
  EXPECT_EQ(topics.Readings("Gerät 1"), "site/a/room-7/Gerät 1/readings");
  EXPECT_EQ(topics.Availability("alarms"), "site/a/room-7/%61larms/availability");
  EXPECT_EQ(Identifier("a_b"), "a__b");
  EXPECT_EQ(Identifier("a b"), "a_20b");
}

TEST(MqttSettings, AreReadOrRefusedWithThePlace) {
  const MqttSettings settings = *SiteWith(R"({"url": "mqtts://broker.example", "user": "u", "password_file": "/p",
    "ca_file": "/c", "discovery": "homeassistant", "publish": "change", "queue": "2h"})")
                                     .service.mqtt;
  EXPECT_EQ(settings.Url(), "mqtts://broker.example:8883");
  EXPECT_EQ(settings.queue, std::chrono::hours(2));
  EXPECT_EQ(SiteWith(R"({"url": "mqtt://[::1]:1"})").service.mqtt->host, "::1");
  EXPECT_THAT(Refusal(R"({"url": "mqtt://me:secret@broker"})"), HasSubstr("/mqtt/url: a user and a password"));
  EXPECT_THAT(Refusal(R"({"url": "http://broker"})"), HasSubstr("/mqtt/url: an address such as"));
  EXPECT_THAT(Refusal(R"({"url": "mqtt://broker:0"})"), HasSubstr("/mqtt/url: an address such as"));
  EXPECT_THAT(Refusal(R"({"url": "mqtt://b", "prefix": "a/#"})"), HasSubstr("/mqtt/prefix: a topic"));
  EXPECT_THAT(Refusal(R"({"url": "mqtt://b", "ca_file": "/c"})"), HasSubstr("/mqtt/ca_file: only with mqtts"));
  EXPECT_THAT(Refusal(R"({"url": "mqtt://b", "password_file": "/p"})"), HasSubstr("\"user\" is needed"));
  EXPECT_THAT(Refusal(R"({"url": "mqtt://b"})", ""), HasSubstr("/mqtt: \"unit\" is needed"));
}

TEST(Discovery, TellsWhereAValueIsAndWhenItIsFresh) {
  const Site site = SiteWith(R"({"url": "mqtt://b", "discovery": "ha"})");
  const WatchedDevice watched{&site.lines[0], &site.lines[0].devices[0]};
  EXPECT_EQ(watched.device->publish, Publish::kChange);
  const auto messages = DiscoveryOf(watched, *site.service.mqtt, "room-7", MqttTopics("fieldline", "room-7"));
  const json temperature = json::parse(messages.at("ha/sensor/fieldline-room-7-cold_2Faisle/register__1/config"));
  EXPECT_EQ(temperature["state_topic"], "fieldline/room-7/cold%2Faisle/state");
  EXPECT_EQ(temperature["value_template"], "{{ value_json['physical']['register_1']['value'] }}");
  EXPECT_EQ(temperature["unit_of_measurement"], "°C");
  EXPECT_EQ(temperature["device_class"], "temperature");
  EXPECT_EQ(temperature["state_class"], "measurement");
  EXPECT_EQ(temperature["availability_mode"], "all");
  EXPECT_EQ(temperature["availability"][0]["topic"], "fieldline/room-7/status");
  EXPECT_EQ(temperature["availability"][1]["topic"], "fieldline/room-7/cold%2Faisle/availability");
  const json humidity = json::parse(messages.at("ha/sensor/fieldline-room-7-cold_2Faisle/register__0/config"));
  EXPECT_EQ(humidity["value_template"], "{{ value_json['record']['register_0'] }}");
  EXPECT_FALSE(humidity.contains("device_class"));
}

}  // namespace
}  // namespace fieldline::service
