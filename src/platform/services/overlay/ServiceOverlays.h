#pragma once
// Draws the platform stand-ins in the app, over everything else: the native alert, the rate
// prompt, the social network's login dialog and the store's purchase dialog as modal dialogs, and a due local notification
// as a toast at the top. One frame hook keeps them in step with the services (and runs the
// notifications' clock); the back key answers the topmost dialog and is not seen by the game.
//
// Nodes (under the run-wide root, "PlatformOverlays/..."):
//   Alert/Box/{Title,Message,Positive,Negative}     Rate/Box/{Title,Message,Rate,Later,Reject}
//   SocialLogin/Box/{Title,Name,Password,Error,SignIn,Cancel}             Toast/{Title,Text}
//   Purchase/Box/{Title,Product,Price,Error,Buy,Cancel}
namespace zintu::engine {
class AppContext;
}

namespace zintu::services::overlay {

// Builds the overlay once per context (later calls do nothing).
void InstallServiceOverlays(engine::AppContext& app);

}  // namespace zintu::services::overlay
