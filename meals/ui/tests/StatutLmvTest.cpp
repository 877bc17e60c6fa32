// The platform exchange's texts reach the status bar through message 6061.

#include "meals/ui/StatutLmv.h"
#include "core/CommLibrary.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "shell/WindowMessages.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace statutlmvtest {

// Keeps the text of every 6061 it is sent.
class RecepteurStatutLmv : public QObject
{
public:
    RecepteurStatutLmv() { RegisterMessageReceiver(this); }
    ~RecepteurStatutLmv() override { UnregisterMessageReceiver(this); }
    QStringList Textes;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == static_cast<QEvent::Type>(MSG_TEXTE_STATUT))
            Textes << *static_cast<TWindowMessage *>(event)->WParamAs<QString>();
    }
};

TEST(StatutLmv, TextsGoToTheStatusBarWhileTheExchangeIsOn)
{
    const TQuioGlobalParams avant = GlobalParams;
    QTemporaryDir vide; // no library: its box is answered, the texts still go
    SetCommLibraryFolderForTests(vide.path());
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        GlobalParams.REPAS_LMV = mode;
        RecepteurStatutLmv recepteur;
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        {
            TEchangeRepasLmv echange(TPolitiqueLmv::CommandeRepas, nullptr, StatutLmvBarrePrincipale());
            echange.SendStatusText(QStringLiteral("Importation des repas depuis Lumeval réussi à 10:00:00"));
        }
        if (mode == 0)
            EXPECT_TRUE(recepteur.Textes.isEmpty());
        else // the closing window clears the bar
            EXPECT_EQ(recepteur.Textes,
                      QStringList({QStringLiteral("Importation des repas depuis Lumeval réussi à 10:00:00"),
                                   QString()}));
    }
    SetCommLibraryFolderForTests(QString());
    GlobalParams = avant;
}

} // namespace statutlmvtest
