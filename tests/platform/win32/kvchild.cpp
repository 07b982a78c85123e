// A child program for the process tests: does what its options say, in the order given.
//   --out TEXT     write TEXT to standard output      --err TEXT   ... to standard error
//   --sleep MS     sleep                              --exit N     exit with N now
//   --args FILE    write argv, one per line            --cwd FILE   write the current folder
//   --stdin FILE   copy standard input to FILE         --signal N   die by signal N
//   --stat FILE    copy /proc/self/stat (session, terminal, nice)
//   --getenv NAME  write the variable's value (or "<unset>") to standard output
//   --fds FILE     list the open descriptors and what they are, one per line
// "--" ends the options. Without --exit it exits with 0.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (option == "--")
            break; // the rest is only there to be seen by --args
        if (i + 1 >= args.size()) {
            std::cerr << "kvchild: " << option << " needs a value\n";
            return 64;
        }
        const std::string& value = args[i + 1];
        if (option == "--out") {
            std::cout << value << std::flush;
        } else if (option == "--err") {
            std::cerr << value << std::flush;
        } else if (option == "--sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value)));
        } else if (option == "--exit") {
            return std::stoi(value);
        } else if (option == "--args") {
            std::ofstream out(value);
            for (const std::string& arg : args)
                out << arg << '\n';
        } else if (option == "--cwd") {
            std::ofstream(value) << std::filesystem::current_path().string() << '\n';
        } else if (option == "--stdin") {
            std::ofstream(value, std::ios::binary) << std::cin.rdbuf();
        } else if (option == "--signal") {
            int sig = std::stoi(value);
            std::signal(sig, SIG_DFL);
            std::raise(sig);
            return 99; // the signal was blocked or ignored after all
        } else if (option == "--getenv") {
            const char* v = std::getenv(value.c_str());
            std::cout << (v ? v : "<unset>") << std::flush;
        } else if (option == "--stat") {
            std::ofstream(value) << std::ifstream("/proc/self/stat").rdbuf();
        } else if (option == "--fds") {
            std::vector<std::string> fds;
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
                std::error_code ec;
                auto target = std::filesystem::read_symlink(entry.path(), ec);
                fds.push_back(entry.path().filename().string() + " " + target.string());
            }
            std::ofstream out(value);
            for (const std::string& fd : fds)
                out << fd << '\n';
        } else {
            std::cerr << "kvchild: unknown option " << option << '\n';
            return 64;
        }
    }
    return 0;
}
