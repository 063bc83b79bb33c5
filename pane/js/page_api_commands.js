// The page API's command helpers, run after page_api.js and page_api_groups.js in the same script
// and world.
//
// window.__PANE_API__ is a frozen object of thin helpers, one per command a page may be granted,
// grouped as the host groups them; each takes the command's arguments as one object and returns
// the Promise of invoke():
//   __PANE_API__.window.innerSize()                  invoke('plugin:window|inner_size', {})
//   __PANE_API__.menu.setText({rid, text})           invoke('plugin:menu|set_text', {rid, text})
//   __PANE_API__.path.join({paths: ['a', 'b']})      invoke('plugin:path|join', {...})
// Helper names are the command names in camelCase. `event` is window.__PANE_EVENTS__.
// A helper does nothing the host does not check again: whether a call is allowed and whether its
// arguments are sound is decided by the host alone.
(function () {
  'use strict';
  const pane = window.__PANE__;
  if (pane === undefined || Object.prototype.hasOwnProperty.call(window, '__PANE_API__')) return;
  const {invoke} = pane;

  const COMMANDS = {
    app: [
      'version', 'name', 'identifier', 'ulmar_version', 'bundle_type',
      'supports_multiple_windows', 'register_listener', 'remove_listener',
    ],
    window: [
      'title', 'scale_factor', 'inner_position', 'outer_position', 'inner_size', 'outer_size',
      'is_fullscreen', 'is_minimized', 'is_maximized', 'is_focused', 'is_decorated',
      'is_resizable', 'is_maximizable', 'is_minimizable', 'is_closable', 'is_visible',
      'is_enabled', 'is_always_on_top', 'theme', 'current_monitor', 'primary_monitor',
      'monitor_from_point', 'available_monitors', 'cursor_position', 'get_all_windows',
      'activity_name', 'scene_identifier', 'close', 'minimize', 'toggle_maximize',
      'start_dragging', 'internal_toggle_maximize',
    ],
    webview: ['get_all_webviews', 'webview_position', 'webview_size', 'internal_toggle_devtools'],
    path: [
      'resolve_directory', 'resolve', 'normalize', 'join', 'dirname', 'extname', 'basename',
      'is_absolute',
    ],
    image: ['new', 'from_bytes', 'from_path', 'rgba', 'size'],
    resources: ['close'],
    menu: [
      'new', 'append', 'prepend', 'insert', 'remove', 'remove_at', 'items', 'get', 'text',
      'set_text', 'is_enabled', 'set_enabled', 'is_checked', 'set_checked', 'set_icon',
      'set_accelerator', 'create_default', 'popup', 'set_as_app_menu', 'set_as_window_menu',
      'set_as_windows_menu_for_nsapp', 'set_as_help_menu_for_nsapp',
    ],
  };

  const camelCase = (name) => name.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());

  const api = {};
  for (const [group, commands] of Object.entries(COMMANDS)) {
    const helpers = {};
    for (const command of commands) {
      const cmd = `plugin:${group}|${command}`;
      helpers[camelCase(command)] = (args) => invoke(cmd, args === undefined ? {} : args);
    }
    api[group] = Object.freeze(helpers);
  }
  if (window.__PANE_EVENTS__ !== undefined) api.event = window.__PANE_EVENTS__;

  Object.defineProperty(window, '__PANE_API__', {
    value: Object.freeze(api),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
