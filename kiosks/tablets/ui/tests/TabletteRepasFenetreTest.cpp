// The offline meal tablet's window offscreen: its start with and without
// the network, the year and class columns, the meal types and the sandwich
// list with their paging, the presses on the pupils' frames, the waiting
// count and "SYNCHRONISER"; a screenshot on the demo school.

#include "kiosks/tablets/ui/Frm_TabletteRepas.h"

#include "kiosks/tablets/tests/TabletteRepasFixture.h"
#include "platform/TFileTable.h"
#include "shell/CadrePhoto2.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {

class FenetreTablette : public TabletteRepasDb
{
protected:
    FenetreTablette()
    {
        GlobalParams.ANNEE = kYear;
        GlobalParams.REPAS_LMV = 0;
        GlobalParams.TAB_IMPLAN.clear();
        ecole = LoadYear();
        presents = Presents(*ecole);
        SetPhoto(presents[0]->ELEVE_ID, Encode(Image(120, 150, qRgb(200, 90, 40)), "JPG"), Clock::Now());
    }

    std::unique_ptr<TFrmTabletteRepas> Fenetre(TConnexionTablette connexion = TConnexionTablette::Ok)
    {
        auto f = std::make_unique<TFrmTabletteRepas>(Tablettes());
        f->SetPauseFinSynchro(0);
        f->SetTestConnexion([this, connexion] {
            ++connexions;
            return connexion;
        });
        f->resize(1280, 800);
        return f;
    }

    // A panel of the column whose caption is that text; null when none.
    static TPanneauTablette *Panneau(TFrmTabletteRepas &f, QWidget *colonne, const QString &caption)
    {
        for (TPanneauTablette *p : f.Panneaux(colonne))
            if (p->Caption() == caption)
                return p;
        return nullptr;
    }
    static QStringList Captions(TFrmTabletteRepas &f, QWidget *colonne)
    {
        QList<TPanneauTablette *> panneaux = f.Panneaux(colonne);
        std::sort(panneaux.begin(), panneaux.end(),
                  [](const TPanneauTablette *a, const TPanneauTablette *b) { return a->y() < b->y(); });
        QStringList l;
        for (const TPanneauTablette *p : panneaux)
            l << p->Caption();
        return l;
    }
    static void Presse(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    // The frame of a pupil of the open class.
    static TCadrePhoto2 *Cadre(TFrmTabletteRepas &f, int eleveId)
    {
        return f.panPhotos->findChild<TCadrePhoto2 *>(QStringLiteral("cadre%1").arg(eleveId));
    }

    // Opens the class of the pupil through its year and class panels.
    static void OuvreClasse(TFrmTabletteRepas &f, const TEleve &e)
    {
        TPanneauTablette *annee = Panneau(f, f.panAnnees, LibelleAnneeHorsLigne(e.Classe->Niveau));
        ASSERT_TRUE(annee);
        Presse(annee);
        TPanneauTablette *classe = Panneau(f, f.panClasses, e.Classe->GetLibelle());
        ASSERT_TRUE(classe);
        Presse(classe);
    }

    // A school file of `classes` classes of level 3, one pupil each, and a
    // meal types file of one meal and `sandwichs` sandwiches: a tablet that
    // never saw the database.
    void FichiersSynthetiques(int classes, int sandwichs)
    {
        TFileTable t;
        AjouteChampsHorsLigne(t);
        for (int i = 0; i < classes; ++i) {
            t.Append();
            t.SetValue(QStringLiteral("ID"), 1000 + i);
            t.SetValue(QStringLiteral("NOM"), QStringLiteral("NOM%1").arg(i));
            t.SetValue(QStringLiteral("PRENOM"), QStringLiteral("Prénom"));
            t.SetValue(QStringLiteral("CLASSEID"), QStringLiteral("A3C%1").arg(i, 2, 10, QLatin1Char('0')));
            t.SetValue(QStringLiteral("CLASSELIB"), QStringLiteral("3C%1").arg(i, 2, 10, QLatin1Char('0')));
            t.SetValue(QStringLiteral("ANNEE"), 3);
            t.SetValue(QStringLiteral("RADIE"), 0);
            t.Post();
        }
        t.SaveToFile(Chemin(kHorsLigneFichier));
        QFile f(Chemin(kTabletteTypesRepasFichier));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1;Plat;1;1\r\n");
        for (int i = 0; i < sandwichs; ++i)
            f.write(QStringLiteral("%1;Sandwich %2;2;2\r\n").arg(10 + i).arg(i).toLatin1());
    }

    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> presents;
    int connexions = 0;
};

} // namespace

// Without the school file the start needs the database: no network or no
// server is said and the window stays empty.
TEST_F(FenetreTablette, StartWithoutFileNeedsTheDatabase)
{
    const struct
    {
        TConnexionTablette connexion;
        const char *texte;
    } cas[] = {
        {TConnexionTablette::PasDeReseau,
         "Il semblerait que vous n'êtes pas connecté au réseau.\r\nVeuillez vérifier votre connexion."},
        {TConnexionTablette::ConnexionEchouee, "La connexion au serveur QUIO a échoué.\r\nVeuillez vérifier "
                                               "si vous vous trouvez sur le bon réseau."},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        auto f = Fenetre(c.connexion);
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f->StartTablet();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
        EXPECT_EQ(boites.Shown()[0].text, QString::fromUtf8(c.texte));
        EXPECT_TRUE(f->Panneaux(f->panAnnees).isEmpty());
        EXPECT_FALSE(QFile::exists(Chemin(kHorsLigneFichier)));
    }
}

// With the database the start writes the three files, then builds the
// columns from them: one panel per level, the classes of a level sorted,
// the pupils of the class; one "Sandwich" panel for the three sandwiches.
TEST_F(FenetreTablette, StartPreparesTheFilesAndNavigates)
{
    auto f = Fenetre();
    f->StartTablet();
    EXPECT_EQ(connexions, 1);
    for (const QString &nom : {kHorsLigneFichier, kTabletteTypesRepasFichier})
        EXPECT_TRUE(QFile::exists(Chemin(nom))) << nom.toStdString();
    ASSERT_TRUE(f->Ecole());
    QStringList annees;
    for (int a : f->Ecole()->Annees())
        annees << LibelleAnneeHorsLigne(a);
    EXPECT_EQ(Captions(*f, f->panAnnees), annees);
    EXPECT_EQ(Captions(*f, f->panTypes), (QStringList{QStringLiteral("Plat du jour"),
                                                      QStringLiteral("Sandwich"), QStringLiteral("Potage")}));
    EXPECT_EQ(f->lblAttente->text(), QStringLiteral("Aucun repas en attente de transfert"));

    TEleve *e = presents[0];
    TPanneauTablette *annee = Panneau(*f, f->panAnnees, LibelleAnneeHorsLigne(e->Classe->Niveau));
    ASSERT_TRUE(annee);
    EXPECT_EQ(annee->Couleur(), CouleurAnneeTabletteRepas(e->Classe->Niveau));
    Presse(annee);
    EXPECT_TRUE(f->panClasses->isVisibleTo(f.get()));
    EXPECT_FALSE(f->panAnnees->isVisibleTo(f.get()));
    QStringList classes{QStringLiteral("Retour")};
    for (const TOffLineClasse *c : f->Ecole()->ListClassesOfAnnee(e->Classe->Niveau))
        classes << c->CLASSELIB;
    EXPECT_EQ(Captions(*f, f->panClasses), classes);

    OuvreClasse(*f, *e);
    TPanneauTablette *classe = Panneau(*f, f->panClasses, e->Classe->GetLibelle());
    EXPECT_TRUE(classe->Gras());
    for (TPanneauTablette *p : f->Panneaux(f->panClasses))
        if (p != classe && p->Caption() != QStringLiteral("Retour"))
            EXPECT_FALSE(p->Gras()) << p->Caption().toStdString();
    int attendus = 0;
    for (TEleve *p : std::as_const(presents))
        attendus += p->Classe == e->Classe;
    EXPECT_EQ(f->Cadres().size(), attendus);
    TCadrePhoto2 *cadre = Cadre(*f, e->ELEVE_ID);
    ASSERT_TRUE(cadre);
    EXPECT_EQ(cadre->Caption(), e->GetNomMajuscule());
    EXPECT_EQ(cadre->Caption2(), e->PRENOM);
    EXPECT_FALSE(cadre->Bitmap().isNull());
    EXPECT_FALSE(cadre->StatusVisible());
    // The larger frame of the touch tablets.
    EXPECT_EQ(cadre->size(), QSize(119, 199));
    EXPECT_EQ(cadre->imgPhoto->size(), QSize(114, 152));

    // Back to the years.
    Presse(Panneau(*f, f->panClasses, QStringLiteral("Retour")));
    EXPECT_TRUE(f->panAnnees->isVisibleTo(f.get()));
    EXPECT_FALSE(f->panClasses->isVisibleTo(f.get()));
}

// Presses: no type asks for one; a type adds the meal (band and count),
// another type changes it, the same type removes it; a sandwich chosen in
// its list; each press is in the waiting file at once.
TEST_F(FenetreTablette, PressesOnThePupils)
{
    auto f = Fenetre();
    f->StartTablet();
    TEleve *e = presents[0];
    OuvreClasse(*f, *e);
    TCadrePhoto2 *cadre = Cadre(*f, e->ELEVE_ID);
    ASSERT_TRUE(cadre);
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        Presse(cadre);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("Veuillez choisir un type de repas dans le bandeau de droite."));
    }
    EXPECT_FALSE(QFile::exists(Chemin(kTabletteRepasElevesFichier)));

    TPanneauTablette *plat = Panneau(*f, f->panTypes, QStringLiteral("Plat du jour"));
    TPanneauTablette *potageP = Panneau(*f, f->panTypes, QStringLiteral("Potage"));
    Presse(plat);
    EXPECT_EQ(plat->Couleur(), QColor(39, 174, 96));
    EXPECT_EQ(f->TypeChoisi(), chaud.id);
    Presse(cadre);
    EXPECT_TRUE(cadre->StatusVisible());
    EXPECT_EQ(cadre->Status(), QStringLiteral("Plat du jour"));
    EXPECT_EQ(cadre->StatusColor(), QColor(39, 174, 96));
    EXPECT_EQ(f->lblAttente->text(), QStringLiteral("1 repas en attente de transfert"));
    EXPECT_EQ(TOffLineRepasEleves(Chemin(kTabletteRepasElevesFichier)).Count(), 1);

    Presse(potageP);
    EXPECT_EQ(plat->Couleur(), QColor(52, 152, 219));
    Presse(cadre);
    EXPECT_EQ(cadre->Status(), QStringLiteral("Potage"));
    EXPECT_EQ(TOffLineRepasEleves(Chemin(kTabletteRepasElevesFichier)).GetItem(0)->TypeId, potage.id);
    Presse(cadre);
    EXPECT_FALSE(cadre->StatusVisible());
    EXPECT_EQ(f->lblAttente->text(), QStringLiteral("Aucun repas en attente de transfert"));

    // The sandwich list: three panels of growing red, the back panel first.
    Presse(Panneau(*f, f->panTypes, QStringLiteral("Sandwich")));
    EXPECT_TRUE(f->panSandwichs->isVisibleTo(f.get()));
    EXPECT_FALSE(f->panTypes->isVisibleTo(f.get()));
    EXPECT_EQ(Captions(*f, f->panSandwichs),
              (QStringList{QStringLiteral("             Choix des repas"), QStringLiteral("Jambon"),
                           QStringLiteral("Fromage"), QStringLiteral("Poulet curry")}));
    const QColor couleurs[] = {{52, 152, 219}, {67, 152, 219}, {82, 152, 219}};
    const char *noms[] = {"Jambon", "Fromage", "Poulet curry"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Panneau(*f, f->panSandwichs, QLatin1String(noms[i]))->Couleur(), couleurs[i]) << i;
    Presse(Panneau(*f, f->panSandwichs, QStringLiteral("Fromage")));
    Presse(cadre);
    EXPECT_EQ(cadre->Status(), QStringLiteral("Fromage"));
    // Opening another class keeps the sandwich list.
    Presse(Panneau(*f, f->panClasses, e->Classe->GetLibelle()));
    EXPECT_TRUE(f->panSandwichs->isVisibleTo(f.get()));
    Presse(Panneau(*f, f->panSandwichs, QStringLiteral("             Choix des repas")));
    EXPECT_TRUE(f->panTypes->isVisibleTo(f.get()));
    EXPECT_EQ(f->TypeChoisi(), fromage.id); // the chosen type stays chosen
}

// A tablet whose files exist starts without the database; a level of six
// classes shows the bars with the down button disabled; more classes than a
// page page up and down; so do the sandwiches.
TEST_F(FenetreTablette, OfflineStartAndPaging)
{
    FichiersSynthetiques(6, 10);
    auto f = Fenetre(TConnexionTablette::PasDeReseau);
    f->resize(1280, 134 + 520); // (520 - two bars of 40) / 52 - 1: 7 classes a page
    f->StartTablet();
    EXPECT_EQ(connexions, 0);
    Presse(Panneau(*f, f->panAnnees, QStringLiteral("3e année")));
    EXPECT_TRUE(f->panHautClasses->isVisibleTo(f.get()));
    EXPECT_TRUE(f->panBasClasses->isVisibleTo(f.get()));
    EXPECT_FALSE(f->btnBasClasses->isEnabled());
    EXPECT_FALSE(f->btnHautClasses->isEnabled());
    EXPECT_EQ(f->Panneaux(f->panClasses).size(), 7);

    FichiersSynthetiques(12, 10);
    f->StartTablet();
    Presse(Panneau(*f, f->panAnnees, QStringLiteral("3e année")));
    QStringList page1 = Captions(*f, f->panClasses);
    EXPECT_EQ(page1.size(), 8);
    EXPECT_EQ(page1.value(1), QStringLiteral("3C00"));
    EXPECT_TRUE(f->btnBasClasses->isEnabled());
    f->btnBasClasses->click();
    EXPECT_EQ(f->PageClasses(), 2);
    EXPECT_EQ(Captions(*f, f->panClasses),
              (QStringList{QStringLiteral("Retour"), QStringLiteral("3C07"), QStringLiteral("3C08"),
                           QStringLiteral("3C09"), QStringLiteral("3C10"), QStringLiteral("3C11")}));
    EXPECT_FALSE(f->btnBasClasses->isEnabled());
    EXPECT_TRUE(f->btnHautClasses->isEnabled());
    f->btnHautClasses->click();
    EXPECT_EQ(Captions(*f, f->panClasses), page1);

    Presse(Panneau(*f, f->panTypes, QStringLiteral("Sandwich")));
    EXPECT_EQ(f->Panneaux(f->panSandwichs).size(), 8);
    EXPECT_TRUE(f->btnBasSandwichs->isEnabled());
    f->btnBasSandwichs->click();
    EXPECT_EQ(Captions(*f, f->panSandwichs),
              (QStringList{QStringLiteral("             Choix des repas"), QStringLiteral("Sandwich 7"),
                           QStringLiteral("Sandwich 8"), QStringLiteral("Sandwich 9")}));
    // The tenth sandwich keeps its own shade on the second page.
    EXPECT_EQ(Panneau(*f, f->panSandwichs, QStringLiteral("Sandwich 9"))->Couleur(),
              QColor(52 + 15 * 9, 152, 219));

    // SYNCHRONISER without the network says so and changes nothing.
    ScriptedMessageResponder boites({MessageAnswer::Ok});
    f->btnSynchronisation->click();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(f->btnSynchronisation->isEnabled());
}

// A torn school file at the start: a French message naming it, the window
// stays usable and SYNCHRONISER makes the file again.
TEST_F(FenetreTablette, TornSchoolFileRebuiltBySynchronisation)
{
    {
        auto f = Fenetre();
        f->StartTablet();
    }
    QFile fichier(Chemin(kHorsLigneFichier));
    ASSERT_TRUE(fichier.open(QIODevice::ReadWrite));
    fichier.resize(fichier.size() / 2);
    fichier.close();
    connexions = 0;
    auto f = Fenetre();
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok});
        f->StartTablet();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_TRUE(boites.Shown()[0].text.contains(QStringLiteral("horsligne.qio")))
            << boites.Shown()[0].text.toStdString();
    }
    EXPECT_EQ(connexions, 0);
    EXPECT_TRUE(f->Panneaux(f->panAnnees).isEmpty());
    f->btnSynchronisation->click();
    ASSERT_TRUE(f->Ecole());
    EXPECT_EQ(f->Ecole()->NbEleves(), presents.size());
    EXPECT_FALSE(f->Panneaux(f->panAnnees).isEmpty());
}

// SYNCHRONISER writes the waiting meals as rows, archives them, prepares
// the files again and hides the photos and the meal column; the screenshot
// is taken before, on the demo school with meals waiting.
TEST_F(FenetreTablette, SynchronisationTransfersTheMeals)
{
    auto f = Fenetre();
    f->show();
    f->StartTablet();
    TEleve *e = presents[0];
    OuvreClasse(*f, *e);
    Presse(Panneau(*f, f->panTypes, QStringLiteral("Plat du jour")));
    QList<int> presses;
    for (TCadrePhoto2 *c : f->Cadres())
        if (presses.size() < 3) {
            Presse(c);
            presses << static_cast<const TOffLineEleve *>(c->Data)->ID;
        }
    ASSERT_EQ(presses.size(), 3);
    Presse(Panneau(*f, f->panTypes, QStringLiteral("Sandwich")));
    Presse(Panneau(*f, f->panSandwichs, QStringLiteral("Jambon")));
    Presse(Cadre(*f, presses[2]));
    EXPECT_EQ(f->lblAttente->text(), QStringLiteral("3 repas en attente de transfert"));
    QTest::qWait(20);
    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    EXPECT_TRUE(f->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR "/TFrmTabletteRepas.png")));

    f->btnSynchronisation->click();
    EXPECT_EQ(f->DernierTransfert().enregistres, 3);
    EXPECT_FALSE(f->DernierTransfert().archive.isEmpty());
    EXPECT_TRUE(QFile::exists(f->DernierTransfert().archive));
    const TDateTime jour = DateOnly(Clock::Now());
    for (int i = 0; i < 3; ++i) {
        const QList<StoredMeal> rows = Stored(false, presses[i], jour);
        ASSERT_EQ(rows.size(), 1) << i;
        EXPECT_EQ(rows[0].typeId, i == 2 ? jambon.id : chaud.id);
        EXPECT_EQ(rows[0].codeUser, QStringLiteral("Tablette"));
    }
    EXPECT_EQ(f->lblAttente->text(), QStringLiteral("Aucun repas en attente de transfert"));
    EXPECT_EQ(f->lblStatut->text(), QString());
    EXPECT_FALSE(f->zonePhotos->isVisible());
    EXPECT_FALSE(f->panDroite->isVisible());
    EXPECT_FALSE(QFile::exists(Chemin(kTabletteRepasElevesFichier)));
    EXPECT_FALSE(f->Panneaux(f->panAnnees).isEmpty());
    EXPECT_TRUE(f->btnSynchronisation->isEnabled());
    f->close();
}

// The clock shows the time and the French day.
TEST_F(FenetreTablette, Clock)
{
    auto f = Fenetre();
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 9, 5, 7));
    f->Timer1Timer();
    EXPECT_EQ(f->lblHeure->text(), QStringLiteral("09:05:07"));
    EXPECT_TRUE(f->lblDate->text().contains(QStringLiteral("15"))) << f->lblDate->text().toStdString();
    EXPECT_TRUE(f->lblDate->text().contains(QStringLiteral("anvier"))) << f->lblDate->text().toStdString();
    EXPECT_EQ(f->Timer1->interval(), 1000);
}

// Shown as the program's window, the tablet starts by itself, once.
TEST_F(FenetreTablette, ShownWindowStartsOnce)
{
    auto f = Fenetre();
    f->show();
    QTest::qWait(50);
    EXPECT_EQ(connexions, 1);
    EXPECT_FALSE(f->Panneaux(f->panAnnees).isEmpty());
    EXPECT_TRUE(f->Timer1->isActive());
    OuvreClasse(*f, *presents[0]);
    QTest::qWait(50);
    EXPECT_EQ(connexions, 1);
    EXPECT_FALSE(f->Cadres().isEmpty());
    f->btnQuitter->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->Timer1->isActive());
}
