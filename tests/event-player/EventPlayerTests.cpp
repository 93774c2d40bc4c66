// Events whose listeners are stored in the scene data, and a script text
// layout, through the real player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

TEST(EventPlayer, StoredListenersRunFromTheDataFolder)
{
    const std::string work = std::string(KAVRA_EVENT_PLAYER_WORK_DIR) + "/event-probe";
    const std::string log = work + ".log";
    const std::string command = "'" KAVRA_PLAYER_PATH "' --data '" KAVRA_EVENT_PLAYER_DATA "' --app-home '" + work +
                                "-home' --headless --frames 30 > '" + log + "' 2>&1";
    EXPECT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string output = text.str();
    EXPECT_NE(std::string::npos, output.find("Event probe greets the data folder")) << output;
    // 5 stored with the start event, 7 passed to the score event's own-argument
    // call; the switched-off call (100) and the missing method add nothing, and
    // the listener added by code runs after the stored ones.
    EXPECT_NE(std::string::npos, output.find("Event probe runtime listener after 12")) << output;
    EXPECT_NE(std::string::npos, output.find("Event probe total 12 from 3+3 stored calls")) << output;
    // References to the probe itself, from its own field, its own stored call
    // and the component it loads, all resolve.
    EXPECT_NE(std::string::npos, output.find("Event probe self True back True own calls 4")) << output;
    EXPECT_NE(std::string::npos, output.find("Event probe text valid True lines 2 visible 12 wide True")) << output;
    EXPECT_NE(std::string::npos,
              output.find("Event probe element corners (-40.0, -5.0) (60.0, 45.0) hit True at (10.0, 20.0, 0.0)"))
        << output;
}
