/*
 * Opens the serial port that PORT_NO names and keeps the selector Combo3 and the link observers in
 * step with the outcome. A choice in the selector ends in COMOPEN, which closes, configures and
 * opens the link, leaving through openFailed at the first step that fails. Later device reports
 * change only the tooltip and the observers' state; nothing is reopened here.
 */
#include "link/port_opening.h"

#include <string>

#include "link/line_settings.h"

namespace vzr {
namespace {

std::string portTooltip(MainContext& ctx) {
  const std::int16_t n = ctx.s.PORT_NO;
  const std::string device = ctx.svc.link.deviceFor(n);
  return "Порт " + std::to_string(n) + ": " +
         (device.empty() ? std::string("устройство не назначено") : device);
}

void tellPort(MainContext& ctx, bool open) {
  for (LinkObserver* o : ctx.linkObservers) o->portChanged(open);
}

void openFailed(MainContext& ctx, const Failure& why) {
  // Before the box, which waits for the operator.
  tellPort(ctx, false);
  ctx.c.Combo3.tooltip = portTooltip(ctx) + "\n" + why.message;
  ctx.svc.dialogs.message("ВЫБЕРИТЕ ДРУГОЙ ПОРТ RS232", "ОШИБКА ОТКРЫТИЯ ПОРТА");
  // Runs once the message call returns; until then the selector keeps its earlier colour.
  ctx.c.Combo3.background = colours::kRed;
}

}  // namespace

void COMOPEN(MainContext& ctx) {
  SerialLink& link = ctx.svc.link;
  // An open link is closed first, so number and settings are applied to a closed one.
  if (link.isOpen()) link.close();
  link.setPortNumber(ctx.s.PORT_NO);
  if (const Status st = link.setSettings(kLineSettings); !st) return openFailed(ctx, st.failure());
  if (const Status st = link.open(); !st) return openFailed(ctx, st.failure());
  ctx.c.Combo3.tooltip = portTooltip(ctx);
  ctx.c.Combo3.background = colours::kGreen;
  tellPort(ctx, true);
}

void onLinkStatus(MainContext& ctx, SerialEvent event) {
  if (event == SerialEvent::DeviceLost) {
    ctx.c.Combo3.tooltip = portTooltip(ctx) + "\nУстройство отключилось; ожидание его возвращения";
    tellPort(ctx, false);
  } else if (event == SerialEvent::DeviceBack) {
    ctx.c.Combo3.tooltip = portTooltip(ctx);
    tellPort(ctx, true);
  }
}

void portChosen(MainContext& ctx, std::string_view text) {
  ctx.c.Combo3.text = std::string(text);
  // "07" gives '7' - '0' = 7; "00", "7" or "10" fail the test, so COMOPEN reopens the previous
  // number.
  if (text.size() == 2 && text[0] == '0' && text[1] >= '1' && text[1] <= '9')
    ctx.s.PORT_NO = static_cast<std::int16_t>(text[1] - '0');
  COMOPEN(ctx);
}

}  // namespace vzr
