#pragma once
// A unix socket that accepts connections and never answers, as a hung sound server does.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <cstdio>

namespace zantest {

class HungServer {
 public:
  explicit HungServer(const QString &path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", bytes.constData());
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
          listen(fd_, 64) == 0;
  }
  ~HungServer() {
    if (fd_ >= 0) ::close(fd_);
  }
  HungServer(const HungServer &) = delete;
  HungServer &operator=(const HungServer &) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

}  // namespace zantest
