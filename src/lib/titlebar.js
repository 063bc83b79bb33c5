// The desktop title bar. Evaluated at document start in every top-level document of the
// client's windows. Window actions travel as navigations to the control host, which the window's
// navigation handler turns into the action and cancels, so the page stays where it is.
// The host names (CONTROL_HOST, ICON_CDN_HOST and SERVICE_WEB_HOST, each between at signs) are
// filled in from config/build-settings.json at build time.
(function () {
  'use strict';

  const TITLEBAR_ID = 'morvo-desktop-titlebar';
  const DRAG_REGION_ATTRIBUTE = 'data-pane-drag-region';

  const STYLE_RULES = [
    'html{padding-top:38px!important;overflow:hidden!important;height:100vh!important;}',
    'body{height:calc(100vh - 38px)!important;min-height:0!important;overflow-x:hidden!important;overflow-y:auto!important;}',
    '.header-wapper{top:38px!important;}',
    '.download-exe,.header-client-download{display:none!important;}',
    'html{scrollbar-width:thin;scrollbar-color:#b8c5da #f3f6fa;}',
    '::-webkit-scrollbar{width:9px;height:9px;}',
    '::-webkit-scrollbar-track{background:#f3f6fa;}',
    '::-webkit-scrollbar-thumb{background:#b8c5da;border:2px solid #f3f6fa;border-radius:8px;}',
    '::-webkit-scrollbar-thumb:hover{background:#8fa3c2;}',
    '::-webkit-scrollbar-corner{background:#f3f6fa;}',
    '#' + TITLEBAR_ID +
      '{position:fixed;top:0;left:0;right:0;height:38px;display:flex;align-items:center;' +
      'background:#fff;border-bottom:1px solid #e7eaf0;z-index:2147483647;color:#252932;' +
      'font-family:"Microsoft YaHei","Segoe UI",sans-serif;user-select:none;}',
    '.morvo-titlebar-drag{height:100%;display:flex;align-items:center;gap:9px;flex:1;padding:0 12px;font-size:12px;-webkit-app-region:drag;}',
    '.morvo-titlebar-logo{width:19px;height:19px;border-radius:4px;}',
    '.morvo-titlebar-actions{height:100%;display:flex;margin-left:auto;}',
    '.morvo-titlebar-button{width:46px;height:38px;display:grid;place-items:center;padding:0;border:0;border-radius:0;background:transparent;color:#394150;cursor:pointer;transition:background-color .15s ease,color .15s ease;-webkit-app-region:no-drag;}',
    '.morvo-titlebar-button:hover{background:#edf2fa;color:#1f5ed7;}',
    '.morvo-titlebar-button:active{background:#dce7fb;}',
    '.morvo-titlebar-close:hover{background:#e5484d;color:#fff;}',
    '.morvo-titlebar-close:active{background:#c9363d;color:#fff;}',
    '.morvo-titlebar-button iconify-icon{pointer-events:none;}',
  ];

  function invokeWindowAction(action) {
    window.location.assign('https://@CONTROL_HOST@/' + action + '?time=' + Date.now());
  }

  function installIconify() {
    if (document.querySelector('script[data-morvo-iconify]')) {
      return;
    }
    const script = document.createElement('script');
    script.src = 'https://@ICON_CDN_HOST@/iconify-icon/3.0.0/iconify-icon.min.js';
    script.async = true;
    script.setAttribute('data-morvo-iconify', 'true');
    document.head.appendChild(script);
  }

  function createButton(action, icon, label) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'morvo-titlebar-button morvo-titlebar-' + action;
    button.setAttribute('aria-label', label);
    button.title = label;
    const iconElement = document.createElement('iconify-icon');
    iconElement.setAttribute('icon', icon);
    iconElement.setAttribute('width', '18');
    iconElement.setAttribute('height', '18');
    button.appendChild(iconElement);
    button.addEventListener('click', function (event) {
      event.stopPropagation();
      invokeWindowAction(action);
    });
    return button;
  }

  function mountTitlebar() {
    if (!document.body || document.getElementById(TITLEBAR_ID)) {
      return;
    }
    installIconify();

    const style = document.createElement('style');
    style.textContent = STYLE_RULES.join('');
    document.head.appendChild(style);

    const bar = document.createElement('div');
    bar.id = TITLEBAR_ID;
    const drag = document.createElement('div');
    drag.className = 'morvo-titlebar-drag';
    drag.setAttribute(DRAG_REGION_ATTRIBUTE, '');
    drag.innerHTML =
      '<img class="morvo-titlebar-logo" src="https://@SERVICE_WEB_HOST@/icon/logo.png" alt="">' +
      '<span>MorvoPDF</span>';
    // The framework's drag handling acts on the marked element itself, not on its children.
    drag.querySelectorAll('*').forEach(function (element) {
      element.setAttribute(DRAG_REGION_ATTRIBUTE, '');
    });
    drag.addEventListener('pointerdown', function (event) {
      if (event.button === 0) {
        invokeWindowAction('drag');
      }
    });
    drag.addEventListener('dblclick', function () {
      invokeWindowAction('maximize');
    });

    const actions = document.createElement('div');
    actions.className = 'morvo-titlebar-actions';
    actions.appendChild(createButton('minimize', 'material-symbols:remove-rounded', '最小化'));
    actions.appendChild(
      createButton('maximize', 'material-symbols:check-box-outline-blank', '最大化'));
    actions.appendChild(createButton('close', 'material-symbols:close-rounded', '关闭'));

    bar.appendChild(drag);
    bar.appendChild(actions);
    document.body.insertBefore(bar, document.body.firstChild);
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', mountTitlebar, {once: true});
  } else {
    mountTitlebar();
  }
})();
