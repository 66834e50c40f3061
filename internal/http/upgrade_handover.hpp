// Hands a connection whose route takes it over (the live feed) to that route's handler.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <string>

#include "internal/http/connection.hpp"
#include "internal/http/session_context.hpp"
#include "internal/http/upgrade.hpp"

namespace wardmere::http {

// Marks the connection taken over (the stop closes it at once), lifts its
// time-outs and runs the handler on it until it is done; what the handler
// throws is printed as a crash. Nothing when the server is stopping.
boost::asio::awaitable<void> handOver(SessionContext& context, std::shared_ptr<Connection> connection,
                                      const UpgradeHandler& handler,
                                      boost::beast::http::request<boost::beast::http::string_body> request,
                                      std::string client);

}  // namespace wardmere::http
