// "Connexion des élèves" and the publication of the year-end results, docked
// in a logged-in main window on the Lumeval tab and pushing through the real
// engine to the fake platform: the trees, adults only, class ticks, the
// three access changes accepted and refused with the values put back, the
// year warning, the letters printed once; the results' two pages, a run by
// SMS with a refusal, a date deleted, the platform channel and the sessions.

#include "platformsync/ui/tests/AccesEtResultatsFixture.h"

namespace {

using namespace accesresultatstest;
using synchrotest::Param;

TEST_F(AccesEtResultats, PupilsTreesTicksAndAdultsOnly)
{
    const int avec = Presents().first();
    // Written before the window opens, so that its first display already has one pupil with
    // access. The count of 1 below also shows that the fixture gives access to nobody else.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET FLG_STATUT_LMV = 1 WHERE ELEVE_ID = %1").arg(avec));
    Ouvre();
    ScriptedMessageResponder boites;
    TFrmConnexionEleve *f = OuvreConnexion();
    ASSERT_TRUE(f);
    // The responder has no answer ready because no box is expected: opening in the platform's own
    // year must be silent.
    EXPECT_TRUE(boites.Shown().isEmpty());
    EXPECT_EQ(f->lblTitre->text(), QStringLiteral("Connexion des élèves"));
    EXPECT_EQ(f->AnneePlateforme(), 2024);
    EXPECT_EQ(NbEleves(f->tvEleveAvecAcces), 1);
    ASSERT_TRUE(Noeud(f->tvEleveAvecAcces, avec));
    EXPECT_FALSE(Noeud(f->tvEleveSansAcces, avec));
    for (int sorti : m_ecole.leftIds)
        EXPECT_FALSE(Noeud(f->tvEleveSansAcces, sorti));
    // The buttons follow the page: creation on the first, deletion on the second. The same pair is
    // checked the other way round after the page change below.
    EXPECT_TRUE(f->btnAcces->isEnabled());
    EXPECT_FALSE(f->btnSupprime->isEnabled());

    // A class's tick goes to its pupils, a pupil's stays his.
    QTreeWidgetItem *classe = nullptr;
    // The class needs at least two pupils, so that ticking one can be told apart from ticking its
    // neighbour. The loop ends at the first class that fits.
    for (int i = 0; i < f->tvEleveSansAcces->topLevelItemCount() && !classe; ++i)
        if (f->tvEleveSansAcces->topLevelItem(i)->childCount() >= 2)
            classe = f->tvEleveSansAcces->topLevelItem(i);
    ASSERT_TRUE(classe);
    classe->setCheckState(0, Qt::Checked);
    for (int i = 0; i < classe->childCount(); ++i)
        EXPECT_EQ(classe->child(i)->checkState(0), Qt::Checked);
    // Clears the ticks the class has just handed down. Without this, the second pupil would still
    // be ticked and the check on him below would fail for the wrong reason.
    f->btnSelectNoneClick();
    classe->child(0)->setCheckState(0, Qt::Checked);
    // A pupil's tick must go neither up to the class nor across to the next pupil.
    EXPECT_EQ(classe->checkState(0), Qt::Unchecked);
    EXPECT_EQ(classe->child(1)->checkState(0), Qt::Unchecked);
    Capture(*m_main, "connexion-eleves.png");

    f->pageConnexionEleve->setCurrentIndex(1);
    EXPECT_FALSE(f->btnAcces->isEnabled());
    EXPECT_TRUE(f->btnSupprime->isEnabled());
    f->btnMajeur->click();
    // The adult filter applies to both trees: the one adult remains without access, and the pupil
    // given access above disappears because he is not an adult.
    EXPECT_EQ(NbEleves(f->tvEleveSansAcces), 1);
    EXPECT_TRUE(Noeud(f->tvEleveSansAcces, m_ecole.adultId));
    EXPECT_EQ(NbEleves(f->tvEleveAvecAcces), 0);
}

TEST_F(AccesEtResultats, CreationAcceptedMovesThePupilAndTheLettersPrintOnce)
{
    int apercus = 0;
    // The expression counts the preview and also returns true, since the counter is at least 1
    // after the increment.
    SetReportPreviewHandler([&](TReportDocument &) { return ++apercus > 0; });
    const int eleve = Presents().at(1);
    Ouvre();
    TFrmConnexionEleve *f = OuvreConnexion();
    ASSERT_TRUE(f);
    Noeud(f->tvEleveSansAcces, eleve)->setCheckState(0, Qt::Checked);
    {
        // Answering No leaves the letters unprinted but still waiting, which is what the print
        // message further down relies on.
        ScriptedMessageResponder boites{MessageAnswer::No};
        f->btnAcces->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Voulez-vous imprimer le document pour les élèves ?"));
    }
    EXPECT_FALSE(f->EchecEnvoi());
    EXPECT_FALSE(Noeud(f->tvEleveSansAcces, eleve));
    EXPECT_TRUE(Noeud(f->tvEleveAvecAcces, eleve));
    EXPECT_EQ(Acces(eleve)[1], QStringLiteral("1"));
    // Exactly one upload: the push must neither be skipped nor repeated.
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("upload eleves")).size(), 1);

    // The print button on the first tab: the letters of that creation, once.
    TWindowMessage impression(MSG_IMPRESSION);
    // sendEvent delivers the message before it returns, so the counter can be read on the next
    // line, and the event may live on the stack.
    QCoreApplication::sendEvent(f, &impression);
    EXPECT_EQ(apercus, 1);
    TWindowMessage encore(MSG_IMPRESSION);
    QCoreApplication::sendEvent(f, &encore);
    // The count stays at 1 because the first message used up the waiting letters.
    EXPECT_EQ(apercus, 1);
}

TEST_F(AccesEtResultats, RefusedPushesPutBackTheStoredValuesAndLeaveTheTrees)
{
    const int sans = Presents().at(1), avec = Presents().at(2);
    // Both pupils get a known password and login, so that a new value or a cleared one would show
    // in the final comparison.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET MAIL_PASSWORD = '%1', CODE_LOGIN = 'GARDE' WHERE ELEVE_ID = %2")
                .arg(Secrets::Encrypt(QStringLiteral("Ancien123")))
                .arg(sans));
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET MAIL_PASSWORD = '%1', FLG_STATUT_LMV = 1, CODE_LOGIN = 'AVEC' WHERE "
                           "ELEVE_ID = %2")
                .arg(Secrets::Encrypt(QStringLiteral("Acces456")))
                .arg(avec));
    // The snapshot comes after the updates and before the window, and is the state the three
    // refusals must give back.
    const QStringList avantSans = Acces(sans), avantAvec = Acces(avec);
    Ouvre();
    TFrmConnexionEleve *f = OuvreConnexion();
    ASSERT_TRUE(f);
    // Set once the window is open, so that the opening succeeds and the failure strikes when a
    // change is pushed.
    m_plateforme->Repond(QStringLiteral("startsynchro"), {500, QByteArray("panne")});

    struct Cas
    {
        const char *cas;
        QTreeWidget *arbre;
        QPushButton *bouton;
        int onglet, eleve;
    };
    // Creation and new login work on the same pupil in the first tree. Deletion needs one who
    // already has access, hence the other pupil, tree and page.
    const Cas cas[] = {{"création", f->tvEleveSansAcces, f->btnAcces, 0, sans},
                       {"pseudo", f->tvEleveSansAcces, f->btnChangePseudo, 0, sans},
                       {"suppression", f->tvEleveAvecAcces, f->btnSupprime, 1, avec}};
    for (const Cas &c : cas) {
        f->pageConnexionEleve->setCurrentIndex(c.onglet);
        QTreeWidgetItem *n = Noeud(c.arbre, c.eleve);
        ASSERT_TRUE(n) << c.cas;
        n->setCheckState(0, Qt::Checked);
        // A new responder for each case makes Shown()[0] that case's own first box. Three answers
        // are ready, but only the first box is checked, so a case may show more than one.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
        c.bouton->click();
        ASSERT_FALSE(boites.Shown().isEmpty()) << c.cas;
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Error) << c.cas;
        EXPECT_TRUE(f->EchecEnvoi()) << c.cas;
        EXPECT_TRUE(Noeud(c.arbre, c.eleve)) << c.cas << ": the trees stay as they were";
        // Removes the tick so that the next case, which may use the same pupil, starts from an
        // unticked tree.
        n->setCheckState(0, Qt::Unchecked);
    }
    // Compared after the three cases, so a value left changed by one of them is caught here.
    EXPECT_EQ(Acces(sans), avantSans) << "never a new password, never a cleared one";
    EXPECT_EQ(Acces(avec), avantAvec);
    // The refusal comes at the start of the exchange, so no file may have reached the platform.
    EXPECT_TRUE(m_plateforme->Televersements().empty());
}

TEST_F(AccesEtResultats, AnotherPlatformYearWarnsOnShowingAndOnEveryChange)
{
    // Puts the platform one year behind the school's 2024.
    m_plateforme->Annee(2023);
    Ouvre();
    const QString attendu = AvertissementAnneePlateforme(2023);
    // A single responder follows the whole test, so its boxes add up: index 0 is the command's
    // refusal, and 1 to 3 are the window's warnings.
    ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
    // The command checks the platform first and opens nothing.
    EXPECT_FALSE(OuvreConnexion());
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(boites.Shown()[0].text.startsWith(QStringLiteral("Lumeval se trouve dans l'année scolaire précédente")));

    // Shown all the same, the window warns and changes nothing.
    TFrmConnexionEleve fenetre;
    TFrmConnexionEleve *f = &fenetre;
    // The window is built directly because the command has just refused to open it.
    f->Init(m_main->Ecole());
    f->show();
    f->FormShow();
    EXPECT_EQ(f->tvEleveSansAcces->topLevelItemCount(), 0);
    EXPECT_EQ(f->tvEleveAvecAcces->topLevelItemCount(), 0);
    // The trees are empty and nothing can be ticked, yet the box expected is still the year's
    // warning.
    f->btnAcces->click();
    f->pageConnexionEleve->setCurrentIndex(1);
    f->btnSupprime->click();
    // One box from the command, one from showing the window and one for each of the two buttons
    // make four. The separate FormShow call must not add a fifth.
    ASSERT_EQ(boites.Shown().size(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(boites.Shown()[i].text, attendu);
    // The other checks compare with the function's own result; this one fixes the wording, where
    // 2023 has to become 2023-2024.
    EXPECT_EQ(attendu, QStringLiteral("Cette version ne permet que la synchronisation de l'année 2023-2024.\r\n"
                                      "Veuillez sélectionnez l'année 2023-2024 pour synchroniser"));
    // The warnings must come before any exchange: no synchronisation was even started.
    EXPECT_TRUE(m_plateforme->Actions().filter(QStringLiteral("startsynchro")).isEmpty());
}

TEST_F(AccesEtResultats, NewLoginAcceptedIsToldAndStored)
{
    const int eleve = Presents().at(3);
    // A known old login lets the end of the test tell a replaced value from one left alone.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET CODE_LOGIN = 'VIEUXCODE' WHERE ELEVE_ID = %1").arg(eleve));
    Ouvre();
    TFrmConnexionEleve *f = OuvreConnexion();
    ASSERT_TRUE(f);
    {
        // The inner block ends this responder before the next one is made, so each click is
        // checked against its own boxes.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        f->btnChangePseudo->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Veuillez sélectionner un élève."));
    }
    Noeud(f->tvEleveSansAcces, eleve)->setCheckState(0, Qt::Checked);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    f->btnChangePseudo->click();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Le pseudo a été modifié. Vous pouvez créer le nouvel accès."));
    // Two checks are needed: the old login must be gone, and an emptied column, read back as the
    // text NULL, must not pass for a new one.
    EXPECT_NE(Acces(eleve)[2], QStringLiteral("VIEUXCODE"));
    EXPECT_NE(Acces(eleve)[2], QStringLiteral("NULL"));
}

// ---- the results

TEST_F(PublicationFenetre, TwoPagesBySiteWithTheirDates)
{
    Ouvre();
    TFrmSynchroResultat *f = OuvreResultats();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->lblTitre->text(), QStringLiteral("Publication des résultats de délibrérations"));
    EXPECT_EQ(f->cmbSession->currentText(), QStringLiteral("1ere session"));
    EXPECT_EQ(f->pageSynhcroResultat->currentWidget(), f->tabNonPublier);
    // isVisibleTo asks whether the button would show if the form did, so the answer does not
    // depend on what is really on screen.
    EXPECT_TRUE(f->btnPublication->isVisibleTo(f));
    // Several sites: site nodes without a box above the classes.
    ASSERT_GT(f->tvNonPublier->topLevelItemCount(), 1);
    EXPECT_FALSE(f->tvNonPublier->topLevelItem(0)->flags().testFlag(Qt::ItemIsUserCheckable));
    QTreeWidgetItem *publie = Noeud(f->tvPublier, m_ids[0]);
    ASSERT_TRUE(publie);
    // Column 2 carries the SMS date and column 1 the platform's, as the two sending tests below
    // confirm. This pupil was published by SMS only, so column 1 stays empty.
    EXPECT_EQ(publie->text(2), QStringLiteral("27 juin 2025 18:05"));
    EXPECT_TRUE(publie->text(1).isEmpty());
    EXPECT_FALSE(Noeud(f->tvNonPublier, m_ids[0]));
    EXPECT_TRUE(Noeud(f->tvNonPublier, m_ids[1]));
    for (int sorti : m_ecole.leftIds)
        EXPECT_FALSE(Noeud(f->tvNonPublier, sorti));
    Capture(*m_main, "publication-resultats.png");
    f->pageSynhcroResultat->setCurrentWidget(f->tabPublier);
    Capture(*m_main, "publication-resultats-publies.png");

    // Without the Lumeval right the platform channel is hidden.
    CurrentUser.Autorisation = 1 << ModuleDroit::Direction;
    // The line above leaves the user with the Direction right alone. The form takes the change
    // into account when it is refreshed.
    f->Refresh();
    EXPECT_FALSE(f->btnPublication->isVisibleTo(f));
}

TEST_F(PublicationFenetre, SmsRunWithARefusalThenTheDateDeleted)
{
    // Stands in for the SMS service: a number ending in 12 is refused with a reason, another is
    // accepted. The run below therefore needs one pupil of each kind.
    SetAppelSpryngForTests([](const QString &, const QString &numero, QString &reponse) {
        if (numero.endsWith(QLatin1String("12"))) {
            reponse = QStringLiteral("Crédit épuisé");
            return false;
        }
        reponse = QStringLiteral("uid");
        return true;
    });
    Ouvre();
    TFrmSynchroResultat *f = OuvreResultats();
    ASSERT_TRUE(f);
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Nothing is ticked yet, so the run must stop before the confirmation question.
        f->btnSms->click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Aucun élève sélectionné"));
    }
    Noeud(f->tvNonPublier, m_ids[1])->setCheckState(0, Qt::Checked);
    Noeud(f->tvNonPublier, m_ids[2])->setCheckState(0, Qt::Checked);
    {
        // Yes confirms the run, the first Ok closes the refusal's box and the second the closing
        // message. A refusal therefore does not stop the run.
        ScriptedMessageResponder boites{MessageAnswer::Yes, MessageAnswer::Ok, MessageAnswer::Ok};
        f->btnSms->click();
        ASSERT_EQ(boites.Shown().size(), 3);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Voulez vous envoyer vos résultats via sms ?"));
        EXPECT_TRUE(boites.Shown()[1].text.contains(QStringLiteral("Crédit épuisé")));
        EXPECT_EQ(boites.Shown()[2].text, QStringLiteral("Envoi des sms terminé"));
    }
    // Looked up again in the other tree: the accepted pupil has changed pages and now has his date
    // in column 2.
    QTreeWidgetItem *recu = Noeud(f->tvPublier, m_ids[1]);
    ASSERT_TRUE(recu);
    EXPECT_FALSE(recu->text(2).isEmpty());
    EXPECT_TRUE(Noeud(f->tvNonPublier, m_ids[2])) << "the refused pupil keeps no date";

    // The only date deleted: the pupil goes back to the unpublished page.
    f->pageSynhcroResultat->setCurrentWidget(f->tabPublier);
    // The delete actions depend on the current row. This pupil was reached by SMS alone, so just
    // that one of the three actions may be enabled.
    f->tvPublier->setCurrentItem(recu);
    EXPECT_TRUE(f->BtnDeleteDateSms->isEnabled());
    EXPECT_FALSE(f->BtnDeleteDateMail->isEnabled());
    EXPECT_FALSE(f->BtnDeleteDateZev->isEnabled());
    f->BtnDeleteDateSms->trigger();
    // Searched by identifier, as the row held in recu has left the tree and must not be used from
    // here on.
    EXPECT_FALSE(Noeud(f->tvPublier, m_ids[1]));
    EXPECT_TRUE(Noeud(f->tvNonPublier, m_ids[1]));
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT DATE_PUBLICATION_SMS FROM INFO_ELEVE_ANNEE WHERE ELEVE_ID = %1 AND "
                                          "ANNEE_SCOLAIRE = 2024")
                               .arg(m_ids[1]))
                    .isNull());
}

TEST_F(PublicationFenetre, PlatformChannelDatesItsSessionOnly)
{
    Ouvre();
    TFrmSynchroResultat *f = OuvreResultats();
    ASSERT_TRUE(f);
    Noeud(f->tvNonPublier, m_ids[1])->setCheckState(0, Qt::Checked);
    {
        // One answer for the question and one for the closing message; a third box would mean that
        // something was refused.
        ScriptedMessageResponder boites{MessageAnswer::Yes, MessageAnswer::Ok};
        f->btnPublication->click();
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_EQ(boites.Shown()[0].text, QStringLiteral("Voulez vous publier vos résultats sur Lumeval ?"));
        EXPECT_EQ(boites.Shown()[1].text, QStringLiteral("Synchronisation terminée"));
    }
    // The file must go out once, and the date must then appear both in the window and in the
    // database.
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("upload resultats")).size(), 1);
    QTreeWidgetItem *publie = Noeud(f->tvPublier, m_ids[1]);
    ASSERT_TRUE(publie);
    EXPECT_FALSE(publie->text(1).isEmpty());
    EXPECT_FALSE(FirstValue(QStringLiteral("SELECT DATE_PUBLICATION_LMV FROM INFO_ELEVE_ANNEE WHERE ELEVE_ID = %1")
                                .arg(m_ids[1]))
                     .isNull());

    // The second session shows its own dates: none yet.
    f->cmbSession->setCurrentIndex(1);
    // The handler is called by hand after the index is set, so the check does not depend on which
    // signal of the combo box leads to it.
    f->cmbSessionChange(1);
    // The pupil was published a moment ago for the first session; finding him here would mean that
    // the sessions share their dates.
    EXPECT_FALSE(Noeud(f->tvPublier, m_ids[1]));
}

} // namespace
