#pragma once
// Start of the program: the application object, the platform it runs on and the first window.
namespace Application {

int run(int argc, char** argv);

}  // namespace Application
