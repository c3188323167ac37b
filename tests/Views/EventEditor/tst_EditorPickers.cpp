/*
 * Drives the editor's input widgets one at a time, with no event store behind them. A picker is
 * first synced from a value, which must stay silent, and then activated as by a user, which must
 * emit the chosen value. The date and title tests set the locale before they build their widget,
 * and the title tests fix the clock too, because the expected texts depend on them. The notes test
 * follows the field's height as its text grows and shrinks. Language and animations are set once
 * for the run; the fade test turns animations on for itself.
 */
#include "FixedClock.h"
#include "TestDates.h"
#include "TestEnvironment.h"

#include "Extensions/Localized.h"
#include "Views/Components/Animation.h"
#include "Views/EventEditor/AlertPicker.h"
#include "Views/EventEditor/CalendarPicker.h"
#include "Views/EventEditor/DatePicker.h"
#include "Views/EventEditor/NaturalLanguageField.h"
#include "Views/EventEditor/NotesField.h"
#include "Views/EventEditor/RecurrencePicker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// QTest::addColumn and QVariant::value can only carry a type that the meta-type system knows; the
// alert tests use both with this one.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Builds a calendar in memory, marked as one that takes changes. The identifier is what
// CalendarPicker binds to and emits; title and colour are only for show.
EKCalendarPtr calendar(const QString& identifier, const QString& title, const QColor& color)
{
    auto result = std::make_shared<EKCalendar>();
    result->setCalendarIdentifier(identifier);
    result->setTitle(title);
    result->setColor(color);
    result->setAllowsContentModifications(true);
    return result;
}

} // namespace

class EditorPickersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The tests compare visible texts such as "1 day before", so the language is fixed before
        // any picker fills its list.
        QVERIFY(Localized::installLanguage(u"en"_s));
        Animation::setEnabled(false);
    }

    // --- alert ---------------------------------------------------------------------------------

    void alertSyncFindsTheFirstEqualOffset_data()
    {
        // Offsets are seconds relative to the start, negative for before it: five minutes is -300
        // and a day is -86400. Position 0 stands for no alert, so the entry for the time itself,
        // offset 0, is at 1.
        QTest::addColumn<std::optional<double>>("offset");
        QTest::addColumn<int>("position");
        QTest::newRow("none") << std::optional<double>() << 0;
        QTest::newRow("at the time") << std::optional<double>(0) << 1;
        QTest::newRow("five minutes") << std::optional<double>(-300) << 2;
        QTest::newRow("a day") << std::optional<double>(-86400) << 7;
        // Two hours before is no choice: the position stays where it was.
        QTest::newRow("two hours") << std::optional<double>(-7200) << 0;
    }

    void alertSyncFindsTheFirstEqualOffset()
    {
        QFETCH(std::optional<double>, offset);
        QFETCH(int, position);
        AlertPicker picker;
        // The spy is connected before the sync, so a signal sent from inside it would be counted.
        QSignalSpy chosen(&picker, &AlertPicker::alertOffsetChosen);
        picker.syncFromOffset(offset);
        QCOMPARE(picker.selectedIndex(), position);
        QCOMPARE(picker.currentIndex(), position);
        QCOMPARE(chosen.count(), 0); // a sync writes nothing back
    }

    void alertChoicesWriteTheirOffset()
    {
        AlertPicker picker;
        QCOMPARE(picker.count(), 8);
        QCOMPARE(picker.itemText(7), u"1 day before"_s);
        QList<std::optional<double>> written;
        connect(&picker, &AlertPicker::alertOffsetChosen, this,
            [&](std::optional<double> offset) { written << offset; });

        // QComboBox sends activated for a user's choice, even of the entry already current.
        // Emitting it by hand does not move the current index, so the picker has to work from the
        // index it is handed and from the one it remembers.
        Q_EMIT picker.activated(7);
        Q_EMIT picker.activated(7); // the choice already shown writes nothing
        Q_EMIT picker.activated(0);
        // Of the three activations two write: 7 gives -86400, the second 7 gives nothing, and 0
        // gives an empty optional, which is how "no alert" is told from an alert at offset 0.
        QCOMPARE(written, (QList<std::optional<double>> { -86400.0, std::nullopt }));

        // After a sync that found nothing, choosing the first entry still writes it.
        picker.syncFromOffset(-300);
        picker.syncFromOffset(-7200);
        // -300 put the picker at 2 and -7200 matched no entry, so 2 is still remembered. Entry 1
        // differs from it and is written as offset 0.
        QCOMPARE(picker.selectedIndex(), 2);
        Q_EMIT picker.activated(1);
        QCOMPARE(written.last(), std::optional<double>(0));
    }

    void alertChoiceByKeyboard()
    {
        AlertPicker picker;
        picker.show();
        QSignalSpy chosen(&picker, &AlertPicker::alertOffsetChosen);
        // One step down from entry 0 lands on 1. A real key goes through the combo box itself,
        // which the hand-made signals of the test above leave out.
        QTest::keyClick(&picker, Qt::Key_Down);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().value<std::optional<double>>(), std::optional<double>(0));
    }

    // --- repeat --------------------------------------------------------------------------------

    void repeatSyncFollowsTheFrequencyAlone()
    {
        RecurrencePicker picker;
        QSignalSpy chosen(&picker, &RecurrencePicker::recurrenceRuleChosen);
        EKRecurrenceRule everyOtherWeek(EKRecurrenceFrequency::Weekly, 2);
        // The rule carries more than the picker can show: an interval of 2 and an end after six
        // times. Only its weekly frequency decides the position, 2.
        everyOtherWeek.setICalendarValue(u"FREQ=WEEKLY;INTERVAL=2;COUNT=6"_s);
        picker.syncFromRule(everyOtherWeek);
        QCOMPARE(picker.selectedIndex(), 2);
        picker.syncFromRule(EKRecurrenceRule(EKRecurrenceFrequency::Yearly));
        QCOMPARE(picker.selectedIndex(), 4);
        // No rule has to move the picker back to 0; unlike an alert offset without an entry, it is
        // a choice of its own.
        picker.syncFromRule(std::nullopt);
        QCOMPARE(picker.selectedIndex(), 0);
        QCOMPARE(chosen.count(), 0);
    }

    void repeatChoicesWritePlainRules()
    {
        RecurrencePicker picker;
        QList<std::optional<EKRecurrenceRule>> written;
        connect(&picker, &RecurrencePicker::recurrenceRuleChosen, this,
            [&](const std::optional<EKRecurrenceRule>& rule) { written << rule; });
        EKRecurrenceRule everyOtherWeek(EKRecurrenceFrequency::Weekly, 2);
        everyOtherWeek.setICalendarValue(u"FREQ=WEEKLY;INTERVAL=2;COUNT=6"_s);
        // The sync makes 2 the shown position without writing, so that the next activation is a
        // repeated choice and not a new one.
        picker.syncFromRule(everyOtherWeek);

        Q_EMIT picker.activated(2); // already shown: the event's own rule stays
        QVERIFY(written.isEmpty());
        // Weekly counts as a change only after the picker has left it, so monthly is chosen in
        // between.
        Q_EMIT picker.activated(3);
        Q_EMIT picker.activated(2);
        Q_EMIT picker.activated(0);
        QCOMPARE(written.size(), 3);
        QCOMPARE(written.at(0)->frequency(), EKRecurrenceFrequency::Monthly);
        // A new weekly rule of interval 1 and no end, whatever was bound before.
        QCOMPARE(written.at(1)->frequency(), EKRecurrenceFrequency::Weekly);
        QCOMPARE(written.at(1)->interval(), 1);
        // An empty iCalendar text shows that the COUNT of the rule synced earlier was not carried
        // over into the new one.
        QVERIFY(written.at(1)->iCalendarValue().isEmpty());
        // Repeating "none" is written as an empty optional, not as a rule with some special
        // frequency.
        QVERIFY(!written.at(2));
    }

    // --- calendar ------------------------------------------------------------------------------

    void calendarPickerShowsTheBoundRow()
    {
        CalendarPicker picker;
        picker.setCalendars(
            { calendar(u"a"_s, u"Work <b>"_s, Qt::blue), calendar(u"b"_s, u"Home"_s, Qt::green) });
        QCOMPARE(picker.count(), 2);
        QCOMPARE(picker.itemText(0), u"Work <b>"_s); // as the store gives it
        QVERIFY(!picker.itemIcon(0).isNull());
        // Connected after the list is filled: the test counts what binding and choosing send, not
        // what filling does.
        QSignalSpy chosen(&picker, &CalendarPicker::calendarChosen);

        picker.setSelectedCalendarID(u"b"_s);
        QCOMPARE(picker.currentIndex(), 1);
        // No calendar has the identifier: no row is shown and nothing is written.
        picker.setSelectedCalendarID(u"gone"_s);
        QCOMPARE(picker.currentIndex(), -1);
        picker.setSelectedCalendarID(std::nullopt);
        // Having no identifier at all gives the same result as an unknown one. Index -1 is the
        // combo box's own way of showing nothing.
        QCOMPARE(picker.currentIndex(), -1);
        QCOMPARE(chosen.count(), 0);

        // Nothing is bound at this point, so this choice is also what binds "a" for the check of
        // the new list.
        Q_EMIT picker.activated(0);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), u"a"_s);
        // A new list keeps the bound row.
        picker.setCalendars(
            { calendar(u"c"_s, u"Sport"_s, Qt::red), calendar(u"a"_s, u"Work"_s, Qt::blue) });
        // "a" was in row 0 and is now in row 1, so the row must be found again by its identifier;
        // keeping the index would show "c".
        QCOMPARE(picker.currentIndex(), 1);
    }

    // --- dates ---------------------------------------------------------------------------------

    void datePickerShowsTheDateOnlyOrWithTime_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("withTime");
        QTest::addColumn<QString>("dateOnly");
        QTest::addColumn<int>("firstDay");
        // Both rows show the same moment, 12 March 2025 at 14:05. They differ in the order of day
        // and month, in the 12 or 24 hour clock and in the first day of the week.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << u"3/12/2025 2:05 PM"_s << u"3/12/2025"_s << int(Qt::Sunday);
        QTest::newRow("it_IT") << QLocale(QLocale::Italian, QLocale::Italy) << u"12/03/2025 14:05"_s
                               << u"12/03/2025"_s << int(Qt::Monday);
    }

    void datePickerShowsTheDateOnlyOrWithTime()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, withTime);
        QFETCH(QString, dateOnly);
        QFETCH(int, firstDay);
        // The picker is handed no locale of its own, so the guard stands before it is built and
        // stays until the test ends.
        LocaleGuard guard(locale);
        DatePicker picker;
        QVERIFY(picker.calendarPopup());
        QCOMPARE(int(picker.popupCalendar()->firstDayOfWeek()), firstDay);
        const QDateTime value = rome(2025, 3, 12, 14, 5);
        picker.setDateTime(value);
        QCOMPARE(picker.text(), withTime);
        // Connected after the first value is set, so only a change caused by switching the format
        // would be counted.
        QSignalSpy changed(&picker, &QDateTimeEdit::dateTimeChanged);
        picker.setShowsTime(false);
        QCOMPARE(picker.text(), dateOnly);
        // What is shown changes; the value keeps its time of day.
        QCOMPARE(picker.dateTime(), value);
        QCOMPARE(changed.count(), 0);
        picker.setShowsTime(true);
        QCOMPARE(picker.text(), withTime);
        // A fresh picker's calendar, opened by its arrow, starts on the same day.
        DatePicker fresh;
        // The popup needs a window that is really on screen before it can be opened with the
        // mouse.
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        // Six pixels in from the right edge at half height falls on the drop-down arrow and not on
        // the text.
        const QPoint arrow(fresh.width() - 6, fresh.height() / 2);
        QTest::mouseMove(&fresh, arrow);
        QTest::mouseClick(&fresh, Qt::LeftButton, Qt::NoModifier, arrow);
        QTRY_VERIFY(fresh.calendarWidget()->isVisible());
        QCOMPARE(int(fresh.calendarWidget()->firstDayOfWeek()), firstDay);
        QCOMPARE(fresh.calendarWidget()->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
        // Wide enough for the text it shows.
        picker.setDateTime(rome(2025, 12, 28, 23, 58));
        // The date has two digits for month, day and hour in either locale, close to the longest
        // text there is. The extra 10 pixels stand for what the field needs beside its text.
        QVERIFY(
            picker.sizeHint().width() > picker.fontMetrics().horizontalAdvance(picker.text()) + 10);
    }

    // --- notes ---------------------------------------------------------------------------------

    void notesGrowFromThreeToSixLines()
    {
        NotesField notes;
        // The width is fixed first because it decides where lines wrap, and so how many of them
        // are counted. The height is left to the field.
        notes.resize(280, notes.height());
        notes.show();
        QCOMPARE(notes.visibleLines(), 3);
        // Kept to compare with at the end: clearing the text must bring back exactly this height,
        // not just the line count.
        const int three = notes.height();
        // Five lines lie between the limits of three and six, so the field shows all of them.
        notes.setPlainText(u"one\ntwo\nthree\nfour\nfive"_s);
        // The height may follow the text only after events have run, so this and the later checks
        // retry.
        QTRY_COMPARE(notes.visibleLines(), 5);
        QVERIFY(notes.height() > three);
        // Ten lines are over the limit: the field stops at six and the scroll bar gets a range.
        notes.setPlainText(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"_s);
        QTRY_COMPARE(notes.visibleLines(), 6);
        QTRY_VERIFY(notes.verticalScrollBar()->maximum() > 0); // the rest scrolls
        // A long line wraps and counts as the lines it takes.
        notes.setPlainText(QString(u"word "_s).repeated(60));
        // Sixty times "word " is 300 characters without a line break, so any line beyond the first
        // comes from wrapping at this width.
        QTRY_VERIFY(notes.visibleLines() > 3);
        notes.clear();
        QTRY_COMPARE(notes.visibleLines(), 3);
        QCOMPARE(notes.height(), three);
    }

    // --- title field ---------------------------------------------------------------------------

    void titlePreview_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date"); // empty: no preview row
        QTest::addColumn<QString>("place");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale italian(QLocale::Italian, QLocale::Italy);
        QTest::newRow("date and place")
            << english << u"Lunch with Anna tomorrow at 1pm at Roscioli"_s
            << u"Mar 13, 1:00\u202fPM"_s << u"Roscioli"_s;
        QTest::newRow("Italian date")
            << italian << u"Pranzo domani alle 13"_s << u"13 mar, 13:00"_s << QString();
        QTest::newRow("Italian date and place") << italian << u"Pranzo domani alle 13 a Roscioli"_s
                                                << u"13 mar, 13:00"_s << u"Roscioli"_s;
        QTest::newRow("date without place") << english << u"Call the bank tomorrow at 9am"_s
                                            << u"Mar 13, 9:00\u202fAM"_s << QString();
        // A place alone opens no preview, and it is not reported either: both expected texts are
        // empty.
        QTest::newRow("place without date")
            << english << u"Dinner at Roscioli"_s << QString() << QString();
        QTest::newRow("blank") << english << u"   "_s << QString() << QString();
    }

    void titlePreview()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, place);
        LocaleGuard guard(locale);
        // Set before any typing, since "tomorrow" is worked out from this clock.
        FixedClock clock(rome(2025, 3, 12, 9, 41));
        NaturalLanguageField field;
        field.show();
        QVERIFY(!field.isShowingPreview());
        // Typed key by key, so the preview also passes through every unfinished text; only the
        // final state is compared.
        QTest::keyClicks(field.lineEdit(), text);
        QCOMPARE(field.text(), text);
        QCOMPARE(field.isShowingPreview(), !date.isEmpty());
        QCOMPARE(field.findChild<QWidget*>(u"titlePreview"_s)->isVisible(), !date.isEmpty());
        QCOMPARE(field.previewDateText(), date);
        QCOMPARE(field.previewLocationText(), place);
        // isVisibleTo asks whether the label would show if the field did, so the answer does not
        // hang on the field's own window.
        QCOMPARE(field.findChild<QWidget*>(u"titlePreviewLocation"_s)->isVisibleTo(&field),
            !place.isEmpty());
    }

    void titlePreviewFollowsEveryChange()
    {
        LocaleGuard guard(QLocale(QLocale::English, QLocale::UnitedStates));
        FixedClock clock(rome(2025, 3, 12, 9, 41));
        NaturalLanguageField field;
        field.show();
        QSignalSpy changed(&field, &NaturalLanguageField::textChanged);
        // A text set from outside is parsed like typed text.
        field.setText(u"Review tomorrow at 3pm"_s);
        // Setting a whole text counts as one change, not one for each character.
        QCOMPARE(changed.count(), 1);
        QVERIFY(field.isShowingPreview());
        QCOMPARE(field.previewDateText(), u"Mar 13, 3:00\u202fPM"_s);
        // The cursor stands at the end after setText, so the typed words are added to the title
        // and the whole of it is parsed again.
        QTest::keyClicks(field.lineEdit(), u" at Room 4"_s);
        QCOMPARE(field.previewLocationText(), u"Room 4"_s);
        field.lineEdit()->selectAll();
        QTest::keyClick(field.lineEdit(), Qt::Key_Delete);
        // With the text gone the parsed result is dropped as well, not merely hidden.
        QVERIFY(!field.parsedPreview());
        QVERIFY(!field.isShowingPreview());
        QVERIFY(!field.findChild<QWidget*>(u"titlePreview"_s)->isVisible());
    }

    void titlePreviewFades()
    {
        LocaleGuard guard(QLocale(QLocale::English, QLocale::UnitedStates));
        FixedClock clock(rome(2025, 3, 12, 9, 41));
        Animation::setEnabled(true);
        NaturalLanguageField field;
        field.show();
        QWidget* row = field.findChild<QWidget*>(u"titlePreview"_s);
        // The fade is done by an opacity effect on the row, which exists before the row is first
        // shown.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
        QVERIFY(effect);
        field.setText(u"Review tomorrow at 3pm"_s);
        QVERIFY(row->isVisible());
        // Checked straight after the text is set, before events run, so the fade has begun but
        // cannot have finished.
        QVERIFY(effect->isEnabled() && effect->opacity() < 1.0);
        QTRY_VERIFY(!effect->isEnabled()); // fully there, drawn straight
        // The new text holds no date, so the row has to go. It stays visible while it fades and is
        // hidden only at the end.
        field.setText(u"Review"_s);
        QVERIFY(row->isVisible()); // fading out
        QTRY_VERIFY(!row->isVisible());
        Animation::setEnabled(false);
    }
};

MIRELO_TEST_MAIN(EditorPickersTest)
#include "tst_EditorPickers.moc"
