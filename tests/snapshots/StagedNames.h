/*
 * Builds the ordered list of picture names for the staged run, as plain strings without a file
 * extension. The list is put together anew on each call and returned by value, so a caller may
 * change its copy without touching anyone else's. There is no shared state and nothing to set up
 * first. Being inline, the function can be included from several source files without clashing at
 * link time.
 */
#pragma once

#include <QStringList>

// Every picture of the staged run, in the order it draws them.
inline QStringList stagedNames()
{
    // Position in this list carries the order, not the number in the name: the entries from 80 to
    // 90 stand before those from 60 to 69. Sorting would break that, and a text sort would also
    // put "100-guests" ahead of "11-break-reminder-stop". The number alone is no key either, since
    // ten names share 103, so compare whole strings.
    return {
        // idle and focus
        "01-idle", "01b-idle-custom", "02-focus",
        // drift and interventions
        "03-suspicious", "04-caught", "04b-caught-voice", "05-explain-yourself", "06-restore", "07-chaos",
        "08-hint",
        // breaks
        "09-break", "10-break-reminder", "11-break-reminder-stop", "12-break-over",
        // completion, pages, panels, drawings and settings
        "13-done", "14-session-done-card", "15-later", "16-today", "17-quick-capture", "18-quick-capture-done",
        "19-onboarding", "20-moods", "21-menubar-glyphs", "22-settings", "23-voice-settings",
        "24-settings-shortcuts",
        // the workday routine
        "30-idle-everything", "31-focus-step-allowed", "32-done-wrapup-unnamed", "33-done-wrapup-breadcrumb",
        "34-session-done-card-wrapup", "35-break-coach", "36-break-over-verdict", "37-plan", "38-patterns",
        "39-today-extras",
        // the nudges
        "40-nudge-morning", "41-nudge-offer", "42-nudge-drift", "43-nudge-end-of-day", "44-nudge-check-in",
        "45-nudge-stuck", "46-nudge-jar", "47-nudge-calendar",
        // capture, allowed times, panes and onboarding
        "48-quick-capture-start", "49-caught-allowed-later", "50-settings-starting", "51-settings-workday",
        "52-settings-coaching", "53-onboarding-mode",
        // rewards
        "80-idle-smug-hat-debt", "81-focus-crown", "82-caught-memory-stake", "83-done-praise-trophies",
        "84-session-done-card-praise", "85-receipt-view", "86-trophies", "87-receipt", "88-achievement-toast",
        "89-accessories", "90-settings-extras",
        // buddies
        "60-buddies-intro", "61-buddies-lobby", "62-buddies-code", "63-buddies-hosting", "64-buddies-joined",
        "65-focus-with-buddies", "66-idle-room-nearby", "67-poke-bubble", "68-menubar-buddies",
        "69-settings-buddies",
        // surprises
        "100-guests", "101-costumes", "102-menubar-costumes", "103-guest-newYear", "103-guest-valentines",
        "103-guest-aprilFools", "103-guest-easter", "103-guest-programmersDay", "103-guest-friday13",
        "103-guest-halloween", "103-guest-christmas", "103-guest-newYearsEve", "103-guest-anniversary",
        "104-guest-mug", "105-paperclip-letter", "106-paperclip-letter-yes", "107-paperclip-found",
        "108-stuck-duck", "109-egg-bubble", "110-egg-bubble-paperclip", "111-focus-pumpkin",
        "112-caught-april-fools", "113-settings-extras-surprises",
    };
}
