#pragma once
// Plain web endpoints: the remote info file, the support form's endpoint and the store
// stand-in that sells packs with signed receipts.
#include "server/backend/Context.h"

namespace zintu::server {

// GET /zintu_info.json: <data dir>/zintu_info.json when the operator put one there, else the
// defaults. GET /app_support.php?from=&subject=&body=: stored. POST /store/purchase
// {"ProductId"} with a ticket: a signed receipt for the backend's "ValidateReceipt".
void mountFiles(Server& server, Context& ctx);

nlohmann::json defaultRemoteInfo();

}  // namespace zintu::server
