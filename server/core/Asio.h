#pragma once
// Include Asio and Beast through here: Boost 1.74's awaitable.hpp uses std::exchange without
// including <utility>, which breaks under C++20 unless <utility> comes first.
// clang-format off
#include <utility>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
// clang-format on
