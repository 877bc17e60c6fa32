/*
 * Checks how an SMS run ends and how its error lines are displayed. The first test hands
 * TermineEnvoiSms a result, a parent window and a recording callback, then reads the callback's
 * copy in g_shown and the event count of a registered child widget, so no real dialog opens. The
 * second builds the recap form directly from lines ordered as titles, widths, then rows.
 */
#include "documents/ui/SmsRunEnd.h"
#include "documents/ui/Frm_RecapitulatifErreur.h"
#include "shell/WindowMessages.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

namespace {

// A docked window of the follow-up kind: counts the 6059 it sees.
class FollowUpWindow : public QWidget
{
public:
    int received = 0;

protected:
    // The message number doubles as the Qt event type, so the cast must match the one used when
    // sending.
    void customEvent(QEvent *e) override
    {
        if (e->type() == static_cast<QEvent::Type>(MSG_MESSAGES_ENVOYES))
            ++received;
    }
};

struct Shown
{
    int count = 0;
    QString titre, description;
    QStringList lignes;
};
// RecordErrors is a free function without captures, so its results land here and must be cleared
// before each case.
Shown g_shown;

void RecordErrors(const QString &titre, const QString &description, const QStringList &lignes, QWidget *)
{
    ++g_shown.count;
    g_shown.titre = titre;
    g_shown.description = description;
    g_shown.lignes = lignes;
}

TEST(SmsRunEnd, ListThenBroadcastOnlyWhenTheRunAsks)
{
    QWidget top; // a parent, not a receiver of its own: the docked child is registered
    // After setParent the stack widget owns this child and deletes it at the end of the test.
    auto *docked = new FollowUpWindow;
    docked->setParent(&top);
    RegisterMessageReceiver(docked);
    // These heading lines alone count as no failure; one more line makes the list appear.
    const QStringList entete = EnteteErreursSms(TFenetreSms::AssistantAbsences);
    struct Case
    {
        const char *name;
        QStringList erreurs;
        bool diffuser;
        int listes, messages;
    } cases[] = {
        {"clean run", entete, true, 0, 1},
        {"failures then broadcast", entete + QStringList{QStringLiteral("3A;X Y;0475; ;Numéro incorrect")},
         true, 1, 1},
        {"phone run", entete + QStringList{QStringLiteral("3A;X Y;0475; ;Erreur")}, false, 1, 0},
        {"stopped run", entete, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_shown = Shown();
        docked->received = 0;
        TResultatEnvoiSms r;
        r.Erreurs = c.erreurs;
        r.DoitDiffuser = c.diffuser;
        TermineEnvoiSms(r, &top, &RecordErrors);
        EXPECT_EQ(g_shown.count, c.listes);
        // Read straight after the call without running an event loop, so the broadcast must arrive
        // synchronously.
        EXPECT_EQ(docked->received, c.messages);
        if (c.listes) {
            EXPECT_EQ(g_shown.titre, QStringLiteral("Erreurs lors de l'envoi des SMS"));
            EXPECT_EQ(g_shown.description,
                      QStringLiteral("Des erreurs ont été détectées lors de l'envoi de vos SMS"));
            EXPECT_EQ(g_shown.lignes, c.erreurs);
        }
    }
    // Done while docked still exists, before top destroys it.
    UnregisterMessageReceiver(docked);
}

TEST(SmsRunEnd, RecapShowsTitlesWidthsAndRows)
{
    const QStringList lignes{QStringLiteral("Classe;Eleve;Numéro;Resp. 2;Erreur"),
                             QStringLiteral("100;170;70;50;120"),
                             QStringLiteral("3A;DUPONT Léa;0475; ;Numéro incorrect"),
                             QStringLiteral("4B;MARTIN Jo;0476;OUI;Crédit épuisé")};
    TFrmRecapitulatifErreur f(kTitreErreursSms, kDescriptionErreursSms, lignes);
    EXPECT_EQ(f.windowTitle(), kTitreErreursSms);
    EXPECT_EQ(f.Description()->text(), kDescriptionErreursSms);
    QTreeWidget *t = f.Liste();
    ASSERT_EQ(t->columnCount(), 5);
    EXPECT_EQ(t->headerItem()->text(2), QStringLiteral("Numéro"));
    const int widths[] = {100, 170, 70, 50, 120};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t->columnWidth(i), widths[i]);
    ASSERT_EQ(t->topLevelItemCount(), 2);
    // Item 1 comes from the fourth line, as the first two are not rows.
    EXPECT_EQ(t->topLevelItem(1)->text(3), QStringLiteral("OUI"));
    EXPECT_EQ(t->topLevelItem(1)->text(4), QStringLiteral("Crédit épuisé"));
}

} // namespace
