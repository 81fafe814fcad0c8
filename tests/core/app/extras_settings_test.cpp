/*
 * Checks how the settings of the additions travel from text to a running window. parseExtrasFile
 * and parseCommandLine each turn their input into an ExtrasSettings whose unset fields stay empty;
 * resolveExtras lays the command line over the file, fills in defaults and adds to a list of
 * problems. The two sources fail differently: a bad line of the file is noted and the rest is
 * taken, while a bad argument fails the whole parse. The fixture tests carry the same settings
 * into a MainWindow on a fake platform, where setUpExtras comes before startUp and
 * tellExtrasProblems shows what was collected.
 */
#include "app/extras_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/main_window.h"
#include "base/application_title.h"
#include "link/frame.h"
#include "runlog/run_log_format.h"
#include "support/fakes.h"

namespace vzr {
namespace {

using Args = std::vector<std::string>;

TEST(ExtrasFile, ReadsEveryKeyAndSaysWhichLinesItCannotTake) {
  // The byte order mark, the mix of CRLF and LF, both comment signs and the blanks around a key
  // and its value must leave no trace in the values. A blank inside a value is kept, as in
  // "/data/run logs".
  const ExtrasFile f = parseExtrasFile(
      "\xEF\xBB\xBF# the additions\r\n"
      "run_log = /data/run logs\r\n"
      "\r\n"
      "; broker of the plant\n"
      "mqtt=plant-broker:1884\n"
      "  station  =  coater-2  \n"
      "crystal_blank_hz = 5990000\n"
      "crystal_end_hz = 5500000.5\n"
      "colour = red\n"
      "mqtt = host:99999\n"
      "station = a/b\n"
      "crystal_end_hz = -1\n"
      "run_log =\n"
      "just words\n"
      "station = \xFF\n"
      "alert_at = 100\n"
      "alert_at = 0\n"
      "alert_at = 90.5\n"
      "alert_at = 85\n");
  const ExtrasSettings& s = f.settings;
  EXPECT_EQ(s.runLogDir, "/data/run logs");
  EXPECT_EQ(s.mqtt, (MqttTarget{"plant-broker", 1884}));
  EXPECT_EQ(s.station, "coater-2");
  EXPECT_EQ(s.crystalBlankHz, 5990000.0);
  EXPECT_EQ(s.crystalEndHz, 5500000.5);
  EXPECT_EQ(s.alertPercent, 85);
  EXPECT_EQ(f.problems, (std::vector<std::string>{
                            "строка 9: неизвестный параметр «colour»",
                            "строка 10: mqtt: ожидается ХОСТ или ХОСТ:ПОРТ (порт от 1 до 65535)",
                            "строка 11: station: от 1 до 64 байт без «/», «+», «#» и управляющих "
                            "символов",
                            "строка 12: crystal_end_hz: ожидается частота в Гц больше 0",
                            "строка 13: у run_log нет папки",
                            "строка 14: ожидается «параметр = значение»",
                            "строка 15: текст не в кодировке UTF-8",
                            "строка 16: alert_at: ожидается целое число процентов порога от 1 "
                            "до 99",
                            "строка 17: alert_at: ожидается целое число процентов порога от 1 "
                            "до 99",
                            "строка 18: alert_at: ожидается целое число процентов порога от 1 "
                            "до 99",
                        }));
}

// User, password file and CA file have keys of their own, and an address of the form
// user:password@host is refused. Each key is given a good value first and a bad or empty one
// later, so the expected settings are those of the first four lines.
TEST(ExtrasFile, TakesWhatOpensTheBrokerFromTheFileOnly) {
  const ExtrasFile f = parseExtrasFile(
      "mqtt = plant-broker\n"
      "mqtt_user = coater 2\n"
      "mqtt_password_file = /etc/vzr/mqtt password\n"
      "mqtt_ca_file = /etc/vzr/plant-ca.pem\n"
      "mqtt = operator:s3cret@plant-broker:1883\n"
      "mqtt_user =\n"
      "mqtt_user = a\tb\n"
      "mqtt_password_file =\n"
      "mqtt_ca_file =\n");
  // The port stays empty rather than becoming a default at this stage, because the default depends
  // on whether a CA file is set, which is known only once the settings are resolved.
  EXPECT_EQ(f.settings.mqtt, (MqttTarget{"plant-broker", std::nullopt}));
  EXPECT_EQ(f.settings.mqttUser, "coater 2");
  EXPECT_EQ(f.settings.mqttPasswordFile, "/etc/vzr/mqtt password");
  EXPECT_EQ(f.settings.mqttCaFile, "/etc/vzr/plant-ca.pem");
  EXPECT_EQ(f.problems, (std::vector<std::string>{
                            "строка 5: mqtt: имя пользователя и пароль в адресе брокера не "
                            "принимаются: задайте mqtt_user = ИМЯ и mqtt_password_file = файл, в "
                            "первой строке которого пароль",
                            "строка 6: mqtt_user: от 1 до 65535 байт без управляющих символов",
                            "строка 7: mqtt_user: от 1 до 65535 байт без управляющих символов",
                            "строка 8: у mqtt_password_file нет файла",
                            "строка 9: у mqtt_ca_file нет файла",
                        }));
  // The problems are shown to the operator, so a refused address must not be quoted in them: the
  // password would be shown along with it.
  for (const auto& p : f.problems) EXPECT_EQ(p.find("s3cret"), std::string::npos) << p;
}

// The broker's port follows from the settings around it: a port that was named wins (9883),
// otherwise a CA file gives 8883 and its absence 1883. The user, password file and CA file come
// from the file even when the command line names the broker. Without any broker, each of the three
// is reported as having no effect.
TEST(ExtrasFile, CredentialsAndTlsGoWithTheBrokerWhereverItIsNamed) {
  struct Case {
    const char* what;
    // The file's broker is "f" in the one case where both sources name one, and the expected host
    // is "b" throughout, so a file that wrongly won over the command line would show.
    std::optional<MqttTarget> fileMqtt;
    std::optional<MqttTarget> commandLineMqtt;
    bool user, password, ca;
    int port;  // the one reached; 0: no live values
    std::vector<std::string> problems;
  } cases[] = {
      {"all in the file", MqttTarget{"b", {}}, {}, true, true, true, 8883, {}},
      {"TLS on a port of its own", MqttTarget{"b", 9883}, {}, false, false, true, 9883, {}},
      {"plain", MqttTarget{"b", {}}, {}, true, true, false, 1883, {}},
      {"the command line's broker",
       MqttTarget{"f", {}},
       MqttTarget{"b", {}},
       true,
       true,
       true,
       8883,
       {}},
      {"a password without a user",
       MqttTarget{"b", {}},
       {},
       false,
       true,
       false,
       1883,
       {std::string(kPasswordWithoutUserProblem)}},
      {"no broker",
       {},
       {},
       true,
       true,
       true,
       0,
       {"mqtt_user указан без mqtt: он не действует",
        "mqtt_password_file указан без mqtt: он не действует",
        "mqtt_ca_file указан без mqtt: он не действует"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtrasSettings file;
    file.mqtt = c.fileMqtt;
    if (c.user) file.mqttUser = "coater";
    if (c.password) file.mqttPasswordFile = "/etc/vzr/password";
    if (c.ca) file.mqttCaFile = "/etc/vzr/ca.pem";
    ExtrasSettings commandLine;
    commandLine.mqtt = c.commandLineMqtt;
    std::vector<std::string> problems;
    const Extras x = resolveExtras(file, commandLine, problems);
    EXPECT_EQ(problems, c.problems);
    ASSERT_EQ(x.mqtt.has_value(), c.port != 0);
    // The case without a broker ends here, as there is no value to look into; its problems were
    // compared above.
    if (!x.mqtt) continue;
    EXPECT_EQ(x.mqtt->broker.host, "b");
    EXPECT_EQ(brokerPort(*x.mqtt), c.port);
    EXPECT_EQ(x.mqtt->user, c.user ? "coater" : "");
    // A password file without a user is not used.
    EXPECT_EQ(x.mqtt->passwordFile, c.user && c.password ? "/etc/vzr/password" : "");
    EXPECT_EQ(x.mqtt->caFile, c.ca ? "/etc/vzr/ca.pem" : "");
  }
}

// The command line wins field by field, not as a whole: the station comes from it while the broker
// beside it still comes from the file. The two crystal frequencies are judged after this merge,
// since each may come from a different source.
TEST(ExtrasFile, TheCommandLineWinsAndBadFrequenciesFallBackToTheDefaults) {
  ExtrasSettings file;
  file.runLogDir = "/file/logs";
  file.mqtt = MqttTarget{"file-host", 1883};
  file.station = "from-file";
  file.crystalBlankHz = 5990000.0;
  file.alertPercent = 80;
  ExtrasSettings cl;
  cl.station = "from-command-line";
  cl.crystalEndHz = 5400000.0;
  std::vector<std::string> problems;
  Extras x = resolveExtras(file, cl, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(x.runLogDir, "/file/logs");
  ASSERT_TRUE(x.mqtt.has_value());
  EXPECT_EQ(x.mqtt->broker, (MqttTarget{"file-host", 1883}));
  EXPECT_EQ(x.mqtt->station, "from-command-line");
  EXPECT_EQ(x.crystal.blankHz, 5990000.0);
  EXPECT_EQ(x.crystal.endOfLifeHz, 5400000.0);
  EXPECT_EQ(x.alertPercent, 80);
  // With both sources set, 95 from the command line replaces the file's 80; before this line the
  // file's value stood because the command line had none.
  cl.alertPercent = 95;
  EXPECT_EQ(resolveExtras(file, cl, problems).alertPercent, 95);

  // Nothing asked for: nothing on.
  x = resolveExtras({}, {}, problems);
  EXPECT_TRUE(x.runLogDir.empty());
  EXPECT_FALSE(x.mqtt.has_value());
  EXPECT_FALSE(x.alertPercent.has_value());
  EXPECT_EQ(x.crystal.blankHz, 6000000.0);
  EXPECT_EQ(x.crystal.endOfLifeHz, 5000000.0);

  cl.crystalEndHz = 6500000.0;  // above the file's blank frequency
  // The blank frequency of 5990000 from the file is now below the end of 6500000 from the command
  // line. Both are dropped for the defaults, not just the one that came last, because either one
  // kept beside a default could again make a pair that does not fit.
  x = resolveExtras(file, cl, problems);
  EXPECT_EQ(x.crystal.blankHz, 6000000.0);
  EXPECT_EQ(x.crystal.endOfLifeHz, 5000000.0);
  ASSERT_EQ(problems.size(), 1U);
  EXPECT_EQ(problems[0],
            "частота нового кварца (5990000 Гц) должна быть выше частоты конца его ресурса "
            "(6500000 Гц); взяты 6000000 и 5000000 Гц");
}

// The margin defaults to 2 % of the span between the end of life and the blank frequency, so it
// moves with the two: 1000000 Hz by default gives 20000 Hz. A margin that is set must stay
// strictly below half the span, or the default is taken and the problem told.
TEST(ExtrasFile, TheNewCrystalMarginLeavesRoomBelowTheBlank) {
  const ExtrasFile f =
      parseExtrasFile("crystal_new_margin_hz = 15000\ncrystal_new_margin_hz = -5\n");
  EXPECT_EQ(f.settings.crystalNewMarginHz, 15000.0);
  EXPECT_EQ(f.problems, (std::vector<std::string>{
                            "строка 2: crystal_new_margin_hz: ожидается частота в Гц больше 0"}));
  using Hz = std::optional<double>;
  struct Case {
    const char* name;
    // The blank frequency is set through the file and the end through the command line, so the 2 %
    // of the span is worked out on merged values. The margin has a column for each source to show
    // which one wins.
    Hz fileBlank, commandLineEnd, fileMargin, commandLineMargin;
    double marginHz;
    // Null stands for no problem expected, and is tested before a string is made of it, since a
    // std::string may not be built from a null pointer.
    const char* problem;
  } cases[] = {
      {"2 % of the default span", {}, {}, {}, {}, 20000.0, nullptr},
      // (5990000 - 5490000) * 0.02
      {"2 % of the span set", 5990000.0, 5490000.0, {}, {}, 10000.0, nullptr},
      {"from the file", {}, {}, 15000.0, {}, 15000.0, nullptr},
      {"the command line over the file", {}, {}, 15000.0, 499999.0, 499999.0, nullptr},
      {"half the span is too much",
       {},
       {},
       {},
       500000.0,
       20000.0,
       "запас частоты нового кварца (500000 Гц) должен быть меньше половины промежутка от конца "
       "ресурса до частоты нового кварца (500000 Гц); взято 20000 Гц"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExtrasSettings file;
    file.crystalBlankHz = c.fileBlank;
    file.crystalNewMarginHz = c.fileMargin;
    ExtrasSettings commandLine;
    commandLine.crystalEndHz = c.commandLineEnd;
    commandLine.crystalNewMarginHz = c.commandLineMargin;
    std::vector<std::string> problems;
    const Extras x = resolveExtras(file, commandLine, problems);
    EXPECT_EQ(x.crystal.newMarginHz, c.marginHz);
    EXPECT_EQ(problems,
              c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{});
  }
}

// A station has a use only with a broker, and the two may come from different sources, so the
// check has to follow the merge. A broker without a station is no problem: the station is then
// "vzr".
TEST(ExtrasFile, AStationWithoutABrokerIsAProblem) {
  using Station = std::optional<std::string>;
  using Broker = std::optional<MqttTarget>;
  const MqttTarget plant{"plant", 1883};
  struct Case {
    const char* what;
    Broker fileMqtt;
    Station fileStation;
    Broker commandLineMqtt;
    Station commandLineStation;
    Station published;  // none: no live values
    bool problem;
  } cases[] = {
      {"station in the file, no broker", {}, "coater-2", {}, {}, {}, true},
      {"station and broker in the file", plant, "coater-2", {}, {}, "coater-2", false},
      {"the file's station, the command line's broker",
       {},
       "coater-2",
       plant,
       {},
       "coater-2",
       false},
      {"the command line's station, the file's broker",
       plant,
       {},
       {},
       "coater-3",
       "coater-3",
       false},
      {"a broker, no station", plant, {}, {}, {}, "vzr", false},
      {"neither", {}, {}, {}, {}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExtrasSettings file;
    file.mqtt = c.fileMqtt;
    file.station = c.fileStation;
    ExtrasSettings commandLine;
    commandLine.mqtt = c.commandLineMqtt;
    commandLine.station = c.commandLineStation;
    std::vector<std::string> problems;
    const Extras x = resolveExtras(file, commandLine, problems);
    // This has to stop the test on a mismatch, because the next check dereferences the expected
    // station whenever there are live values.
    ASSERT_EQ(x.mqtt.has_value(), c.published.has_value());
    if (x.mqtt) {
      EXPECT_EQ(x.mqtt->station, *c.published);
    }
    EXPECT_EQ(problems, c.problem
                            ? std::vector<std::string>{std::string(kStationWithoutMqttProblem)}
                            : std::vector<std::string>{});
  }
}

// Both spellings are covered, the value as the next argument and the value after "=". The brackets
// around an IPv6 address part it from the port and are not kept in the host, and a frequency may
// be written with an exponent.
TEST(ExtrasCommandLine, ReadsTheAdditionsOptions) {
  auto cl = parseCommandLine({"--run-log", "/tmp/logs", "--mqtt=[::1]:1884", "--station",
                              "Установка 2", "--crystal-blank", "5990000", "--crystal-end=5.5e6",
                              "--crystal-new-margin", "15000", "--alert-at", "99"});
  ASSERT_TRUE(cl.ok()) << cl.failure().message;
  EXPECT_EQ(cl->extras.runLogDir, "/tmp/logs");
  EXPECT_EQ(cl->extras.mqtt, (MqttTarget{"::1", 1884}));
  EXPECT_EQ(cl->extras.station, "Установка 2");
  EXPECT_EQ(cl->extras.crystalBlankHz, 5990000.0);
  EXPECT_EQ(cl->extras.crystalEndHz, 5500000.0);
  EXPECT_EQ(cl->extras.crystalNewMarginHz, 15000.0);
  EXPECT_EQ(cl->extras.alertPercent, 99);
  EXPECT_EQ(parseCommandLine({"--alert-at=1"})->extras.alertPercent, 1);
  // After "=" a value may begin with a dash, as nothing there can be mistaken for an option. As a
  // separate argument, "--simulate" after --run-log is refused as an option in the place of a
  // value.
  cl = parseCommandLine({"--station=-x", "--run-log=-odd", "--mqtt", "h"});
  ASSERT_TRUE(cl.ok()) << cl.failure().message;
  EXPECT_EQ(cl->extras.runLogDir, "-odd");
  EXPECT_EQ(cl->extras.station, "-x");
  // Without arguments the additions must equal an untouched ExtrasSettings; a default filled in
  // here would win over the file when the two are merged.
  EXPECT_EQ(parseCommandLine({})->extras, ExtrasSettings{});
}

// Each case is a whole command line, because some errors lie between options: equal blank and end
// frequencies are refused, as is a station without a broker. The messages are compared in full;
// the one for credentials in the broker's address is a fixed text that does not repeat the
// argument.
TEST(ExtrasCommandLine, ErrorsSayWhatIsWrong) {
  struct Case {
    Args args;
    // Compared as a C string, so the constant whose data() is used in the table has to end with a
    // zero byte.
    const char* message;
  } cases[] = {
      {{"--run-log"}, "--run-log needs a value"},
      {{"--run-log", "--simulate"}, "--run-log needs a value, not the option \"--simulate\""},
      {{"--run-log="}, "--run-log needs a folder"},
      {{"--mqtt", ""}, "--mqtt expects HOST[:PORT], got \"\""},
      {{"--mqtt", ":1883"}, "--mqtt expects HOST[:PORT], got \":1883\""},
      {{"--mqtt", "host:0"},
       "--mqtt expects HOST[:PORT] with a port from 1 to 65535, got \"host:0\""},
      {{"--mqtt", "host:x"},
       "--mqtt expects HOST[:PORT] with a port from 1 to 65535, got \"host:x\""},
      {{"--mqtt", "[::1"}, "--mqtt expects HOST[:PORT], got \"[::1\""},
      {{"--mqtt", "operator:s3cret@broker"}, kMqttCredentialsRefused.data()},
      {{"--station", "a+b"},
       "station name \"a+b\" may not hold \"/\", \"+\", \"#\" or control characters"},
      {{"--station="}, "station name \"\" must have 1 to 64 bytes"},
      {{"--crystal-blank", "fast"},
       "--crystal-blank expects a frequency in Hz above 0, got \"fast\""},
      {{"--crystal-end=0"}, "--crystal-end expects a frequency in Hz above 0, got \"0\""},
      {{"--crystal-new-margin=0"},
       "--crystal-new-margin expects a frequency in Hz above 0, got \"0\""},
      {{"--crystal-blank", "5000000", "--crystal-end", "5000000"},
       "--crystal-blank must be above --crystal-end"},
      {{"--alert-at", "100"},
       "--alert-at expects a whole percent of the threshold from 1 to 99, got \"100\""},
      {{"--alert-at=0"},
       "--alert-at expects a whole percent of the threshold from 1 to 99, got \"0\""},
      {{"--alert-at", "90%"},
       "--alert-at expects a whole percent of the threshold from 1 to 99, got \"90%\""},
      {{"--alert-at"}, "--alert-at needs a value"},
      {{"--station", "coater-2"}, "--station needs --mqtt"},
      {{"--station=coater-2", "--run-log", "/tmp/logs"}, "--station needs --mqtt"},
  };
  for (const auto& c : cases) {
    std::string all;
    for (const auto& a : c.args) all += a + " ";
    SCOPED_TRACE(all);
    const auto cl = parseCommandLine(c.args);
    ASSERT_FALSE(cl.ok());
    EXPECT_EQ(cl.failure().message, c.message);
  }
  EXPECT_NE(commandLineHelp().find("--run-log DIR"), std::string::npos);
  EXPECT_NE(commandLineHelp().find("vzr/STATION/live"), std::string::npos);
}

// The main window with the additions set up from a settings file in its data folder.
struct WithExtras : ::testing::Test {
  // The order of the members matters: the platform is built on the path of the folder, and the
  // window on the platform. They go in reverse, so the window is gone before the platform and the
  // folder it uses.
  test::TempDir dir;
  test::FakePlatform p{dir.path()};
  std::unique_ptr<MainWindow> w;

  // The settings file is written before the window is set up, as setUpExtras takes its settings
  // from it. The window is made here and not with the fixture, so that each test can choose the
  // file's text and the command line first.
  void open(std::string_view settings, const ExtrasSettings& commandLine = {}) {
    test::writeFile(dir.file(std::string(kExtrasFileName)), settings);
    w = std::make_unique<MainWindow>(p.state, p.services());
    w->setUpExtras(commandLine);
    w->startUp();
  }
  // A frame of the count nearest to `hz`.
  void frame(double hz) {
    // The link carries counts, not frequencies, so the window sees the frequency of the nearest
    // count and not exactly `hz`. Tests that compare frequencies convert through the count or
    // allow a tolerance.
    const auto bytes = encodeFrame({kGenerationBit, countForFrequency(hz)});
    p.link.receive({bytes.begin(), bytes.end()});
  }
};

TEST_F(WithExtras, NothingAskedForNothingOn) {
  open("# empty\n");
  EXPECT_EQ(w->runLog(), nullptr);
  EXPECT_EQ(w->liveValues(), nullptr);
  w->tellExtrasProblems();
  EXPECT_TRUE(p.dialogs.boxes.empty());
}

// Follows a run from the settings file to the finished CSV. The 29 frames come 100 ms apart, so
// the run lasts 2900 ms and stops before a second numbered 3 could begin. The frequency falls by
// 10 Hz a frame, which lets the last row be told from the first.
TEST_F(WithExtras, ARunGoesToTheFolderOfTheSettingsFile) {
  const std::string logs = dir.file("logs");
  open("run_log = " + logs + "\n");
  ASSERT_NE(w->runLog(), nullptr);
  ProgramState& s = p.state;
  s.program.LAYER_COUNT = s.program.NLAYER = 1;
  s.program.layer(1).THRESHOLD = 1000;
  s.program.layer(1).MATERIAL = "TiO2";
  s.program.layer(1).DENSITY = 1.0F;
  s.program.layer(1).KGF = 100.0F;
  frame(5999000.0);
  w->runButtonClicked();
  for (int i = 0; i < 29; ++i) {
    p.time.advance(100);
    frame(5999000.0 - 10.0 * i);
  }
  w->runButtonClicked();
  // The log has to be flushed before the file is read back, or rows still waiting to be written
  // could be missing.
  w->runLog()->flush();

  // The name is made of the UTC time on the fake clock, the layer number padded to three digits
  // and the material.
  const std::string path = logs + "/20260101T000000Z_layer001_TiO2.csv";
  const auto points = readRunLog(test::readFile(path));
  ASSERT_TRUE(points.ok()) << points.failure().message;
  ASSERT_EQ(points->size(), 3U);  // seconds 0, 1 and 2 of the run
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ((*points)[i].elapsedSeconds, double(i));
  // The first second holds the frame before the start.
  EXPECT_NEAR(points->front().frequencyHz, frequencyFromCount(countForFrequency(5999000.0)), 0.005);
  EXPECT_LT(points->back().frequencyHz, points->front().frequencyHz);
  EXPECT_TRUE(p.dialogs.notices.empty());
}

TEST_F(WithExtras, CrystalSettingsComeFromTheFileAndProblemsAreToldOnce) {
  ExtrasSettings cl;
  cl.crystalEndHz = 5490000.0;
  open("crystal_blank_hz = 5990000\nbogus = 1\n", cl);
  frame(5950000.0);  // (5950000 - 5490000) / 500000 = 92 %
  EXPECT_EQ(w->controls().labfreq.tooltip,
            "Ресурс кварца: 92 %\nСлоёв на кварце с запуска программы: 0\nВсего на кварце: слоёв "
            "0, нанесено 0 Å");
  w->tellExtrasProblems();
  // The second call must add no box: problems already told are not told again.
  w->tellExtrasProblems();
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].title, kApplicationTitle);
  EXPECT_EQ(p.dialogs.boxes[0].text,
            "Настройки дополнений (" + extrasPath(dir.path()) +
                ", командная строка):\nстрока 2: неизвестный параметр «bogus»\nОстальные "
                "настройки приняты.");
}

// The station alone starts no live values, yet the run log named in the same file is set up: one
// problem does not cost the other settings.
TEST_F(WithExtras, AStationWithoutMqttIsToldAndTheRestIsTaken) {
  open("station = coater-2\nrun_log = " + dir.file("logs") + "\n");
  EXPECT_NE(w->runLog(), nullptr);
  EXPECT_EQ(w->liveValues(), nullptr);
  w->tellExtrasProblems();
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text,
            "Настройки дополнений (" + extrasPath(dir.path()) +
                ", командная строка):\nstation указана без mqtt: живые значения по MQTT не "
                "передаются\nОстальные настройки приняты.");
}

TEST_F(WithExtras, AFileThatCannotBeReadIsAProblemNotAnEnd) {
  // A folder under the file's name makes reading fail whatever the user's rights are. open() would
  // try to write a file of that name, so its steps are repeated here without the writing.
  std::filesystem::create_directory(dir.file(std::string(kExtrasFileName)));
  w = std::make_unique<MainWindow>(p.state, p.services());
  w->setUpExtras({});
  w->startUp();
  w->tellExtrasProblems();
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_NE(p.dialogs.boxes[0].text.find("это папка"), std::string::npos)
      << p.dialogs.boxes[0].text;
}

}  // namespace
}  // namespace vzr

namespace vzr {
namespace {

TEST(ExtrasModbus, FromTheFileOrTheCommandLineWhichWins) {
  const ExtrasFile f = parseExtrasFile(
      "modbus = 0.0.0.0:1502\nmodbus = plc:502\nmodbus = 0\nmodbus = 255.255.255.255:1502\n"
      "modbus = 224.0.0.1:1502\n");
  EXPECT_EQ(f.settings.modbus, (ModbusEndpoint{"0.0.0.0", 1502}));
  const std::string bad = "modbus: ожидается ПОРТ или IPv4-АДРЕС:ПОРТ (порт от 1 до 65535)";
  EXPECT_EQ(f.problems, (std::vector<std::string>{"строка 2: " + bad, "строка 3: " + bad,
                                                  "строка 4: " + bad, "строка 5: " + bad}));

  std::vector<std::string> problems;
  EXPECT_FALSE(resolveExtras({}, {}, problems).modbus.has_value());
  Extras x = resolveExtras(f.settings, {}, problems);
  ASSERT_TRUE(x.modbus.has_value());
  EXPECT_EQ(x.modbus->endpoint, (ModbusEndpoint{"0.0.0.0", 1502}));
  EXPECT_EQ(x.modbus->maxClients, 8);

  auto cl = parseCommandLine({"--modbus", "1503"});
  ASSERT_TRUE(cl.ok()) << cl.failure().message;
  EXPECT_EQ(cl->extras.modbus, (ModbusEndpoint{"127.0.0.1", 1503}));
  x = resolveExtras(f.settings, cl->extras, problems);
  EXPECT_EQ(x.modbus->endpoint, (ModbusEndpoint{"127.0.0.1", 1503}));
  EXPECT_TRUE(problems.empty());

  cl = parseCommandLine({"--modbus=10.1.2.3:502"});
  ASSERT_TRUE(cl.ok()) << cl.failure().message;
  EXPECT_EQ(cl->extras.modbus, (ModbusEndpoint{"10.1.2.3", 502}));
  for (const Args& args : {Args{"--modbus"}, Args{"--modbus", "--simulate"},
                           Args{"--modbus", "localhost:502"}, Args{"--modbus=70000"}}) {
    SCOPED_TRACE(args.back());
    EXPECT_FALSE(parseCommandLine(args).ok());
  }
  // Broadcast and multicast are told as any other address that cannot be served.
  for (const char* address : {"255.255.255.255:1502", "239.1.2.3:1502"}) {
    SCOPED_TRACE(address);
    cl = parseCommandLine({"--modbus", address});
    ASSERT_FALSE(cl.ok());
    EXPECT_EQ(cl.failure().message,
              std::string("--modbus expects [ADDRESS:]PORT with an IPv4 address and a port from 1 "
                          "to 65535, got \"") +
                  address + "\"");
  }
  EXPECT_NE(commandLineHelp().find("no authentication"), std::string::npos);
}

#ifndef VZR_NO_MODBUS
// The server as the main window sets it up: the window's frames, its
// watchdog and its run log go into the status word.
TEST_F(WithExtras, ModbusTakesTheFramesThePortTheSilenceAndAFullLog) {
  ExtrasSettings cl;
  // Port 0 lets the system choose a free one, so the test cannot collide with a port in use.
  // Neither the file nor the command line accepts it, hence the setting is given directly; port()
  // later tells which one was chosen.
  cl.modbus = ModbusEndpoint{"127.0.0.1", 0};
  open("crystal_blank_hz = 5990000\ncrystal_end_hz = 5490000\n", cl);
  ModbusServer* m = w->modbusServer();
  ASSERT_NE(m, nullptr);
  namespace bit = modbus_status;
  EXPECT_EQ(m->values().status, bit::kPortOpen | bit::kNoResponse);
  frame(5950000.0);
  EXPECT_EQ(m->values().frames, 1U);
  EXPECT_EQ(m->values().status, bit::kPortOpen | bit::kOscillating);
  EXPECT_EQ(m->values().frequencyHz, p.state.FREQ);
  EXPECT_NEAR(*m->values().crystalLifePercent, 92.0, 0.01);  // as the tooltip: 92 %

  // Silence for the length of the watchdog swaps the oscillating bit for the no-response one,
  // while the frame count stays at 1.
  p.time.advance(kWatchdogMs);
  EXPECT_EQ(m->values().status, bit::kPortOpen | bit::kNoResponse);
  EXPECT_EQ(m->values().frames, 1U);

  // The sample index is put at its limit by hand to spare a run of that length; the frame that
  // follows brings the full log into the status word.
  p.state.TAKT_GO = kMaxSamples;
  frame(5950000.0);
  EXPECT_EQ(m->values().status, bit::kPortOpen | bit::kOscillating | bit::kLogFull);

  // A second program on the same port is told why it serves nothing.
  test::FakePlatform other{dir.path()};
  MainWindow second(other.state, other.services());
  ExtrasSettings same;
  same.modbus = ModbusEndpoint{"127.0.0.1", m->port()};
  // The first window still holds the port, so this one cannot listen on it. It is left without a
  // server, and the reason is kept as a problem for tellExtrasProblems.
  second.setUpExtras(same);
  EXPECT_EQ(second.modbusServer(), nullptr);
  second.tellExtrasProblems();
  ASSERT_EQ(other.dialogs.boxes.size(), 1U);
  EXPECT_NE(other.dialogs.boxes[0].text.find("адрес уже занят"), std::string::npos)
      << other.dialogs.boxes[0].text;
}

// The run's seconds reach the server: a silence mid-run takes the time to go
// away within the second after it is a second old.
TEST_F(WithExtras, ModbusDropsTheTimeToGoOfARunGoneSilent) {
  ExtrasSettings cl;
  cl.modbus = ModbusEndpoint{"127.0.0.1", 0};
  open("", cl);
  ModbusServer* m = w->modbusServer();
  ASSERT_NE(m, nullptr);
  ProgramState& s = p.state;
  s.program.LAYER_COUNT = s.program.NLAYER = 1;
  s.program.CUR_LAYER = 1;
  s.program.layer(1).THRESHOLD = 1000;
  s.program.layer(1).DENSITY = 1.0F;
  s.program.layer(1).KGF = 100.0F;
  frame(5999000.0);
  w->runButtonClicked();
  for (int i = 1; i <= 20; ++i) {
    p.time.advance(100);
    frame(5999000.0 - 10.0 * i);
  }
  // Both values must exist before the silence, or their absence afterwards would prove nothing.
  // The 20 frames fall by 10 Hz every 100 ms, which gives the run a steady rate.
  ASSERT_TRUE(m->values().toGoA && m->values().secondsAtRate);
  p.time.advance(2000);  // the seconds at 1000 ms and 2000 ms after the last frame
  EXPECT_FALSE(m->values().toGoA);
  EXPECT_FALSE(m->values().secondsAtRate);
  EXPECT_TRUE(m->values().status & modbus_status::kStale);
  // This continues the fall, one step of 10 Hz below the last frame at 5998800. A single frame is
  // enough to bring the thickness to go back and clear the stale bit.
  frame(5998790.0);
  EXPECT_TRUE(m->values().toGoA);
  EXPECT_FALSE(m->values().status & modbus_status::kStale);
}
#else
// A build without the server says so at start-up, and takes the rest.
TEST_F(WithExtras, ModbusIsToldMissingFromThisBuild) {
  // The modbus line is well formed, so the problem expected below is about the build and not the
  // value. The run log beside it shows that the remaining settings are still taken.
  open("modbus = 1502\nrun_log = " + dir.file("logs") + "\n");
  EXPECT_EQ(w->modbusServer(), nullptr);
  EXPECT_NE(w->runLog(), nullptr);
  w->tellExtrasProblems();
  ASSERT_EQ(p.dialogs.boxes.size(), 1U);
  EXPECT_EQ(p.dialogs.boxes[0].text, "Настройки дополнений (" + extrasPath(dir.path()) +
                                         ", командная строка):\n" + std::string(kNoModbusProblem) +
                                         "\nОстальные настройки приняты.");
}
#endif

}  // namespace
}  // namespace vzr
