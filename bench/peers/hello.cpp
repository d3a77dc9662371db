// The start-up peer in C++: a string built and written through iostream.
#include <iostream>
#include <string>

int main() {
  const std::string greeting = std::string("hello, ") + "world";
  std::cout << greeting << '\n';
  return 0;
}
