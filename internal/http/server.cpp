// The public face of one listener: listen, serve and shut down.
#include "internal/http/server.hpp"

#include "internal/http/listener.hpp"

namespace wardmere::http {

Server::Server(Runtime& runtime, Site site, Limits limits)
    : listener_(std::make_shared<Listener>(runtime.impl(), std::move(site), std::move(limits))) {}

// A deadline of now leaves running sessions no time to finish. To let them end, call shutdown()
// with a later deadline before the server is destroyed.
Server::~Server() { shutdown(std::chrono::steady_clock::now()); }

Status Server::listen(const std::string& address) { return listener_->listen(address); }

std::string Server::address() const { return listener_->address(); }

Status Server::serve() { return listener_->serve(); }

void Server::shutdown(std::chrono::steady_clock::time_point deadline) { listener_->shutdown(deadline); }

}  // namespace wardmere::http
