// The orders overview's documents as data: the counted meals, the boarders'
// attendance and its spreadsheet read back, the refectory list by service,
// the per-class list, and the kitchen documents through the kiosk's hook.

#include "meals/CommandeRepas.h"

#include "core/base/Folders.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "documents/tests/XlsxLecture.h"
#include "meals/Class_RepasServices.h"
#include "meals/tests/RepasAnneeFixture.h"

#include <QTemporaryDir>

namespace {

// Each test starts from the same state: a user with full rights, one drink type, one boarders'
// type, and the school year loaded from the database. The tests then save meals, call a document
// builder and compare the resulting node tree and variables with literal text.
class DocumentsCommandeRepas : public RepasAnneeDb
{
protected:
    DocumentsCommandeRepas()
    {
        // The current user is a global, so the one found here is put back by the destructor;
        // otherwise the full rights would leak into the tests that run next.
        savedUser = CurrentUser;
        CurrentUser = UtilisateurTousDroits();
        jus = AddType("Jus", kTypeRepasBoisson, 0, 100);
        internat = AddType("Repas internat", kTypeRepasRepas, 0, 0);
        {
            // The boarders' flag is set through a short-lived list of its own and saved. This
            // block has to stay ahead of LoadYear and of the types member, which must both see the
            // flag; without it the attendance grid would have no meal column.
            TTypesRepas t;
            t.FindById(internat.id)->FLG_INTERNE = true;
            t.FindById(internat.id)->State = osModified;
            EXPECT_TRUE(t.Save());
        }
        ecole = LoadYear();
        types = std::make_unique<TTypesRepas>();
        contexte.NomEcole = QStringLiteral("Athénée des Tilleuls");
        contexte.AnneeScolaire = QStringLiteral("2024 - 2025");
        // Start and end are the same Monday, which gives the "Le lundi ..." wording. A test that
        // needs a longer period moves Fin itself.
        contexte.Debut = lundi;
        contexte.Fin = lundi;
        contexte.Maintenant = Clock::Now();
    }
    // The last test installs a kiosk factory whose lambda holds a reference to a local journal.
    // Clearing the factory here keeps that dangling reference from being called by a later test,
    // and gives each test a start without a kiosk.
    ~DocumentsCommandeRepas() override
    {
        CurrentUser = savedUser;
        SetFabriqueBorneCuisine(nullptr);
    }

    // Saves one meal, or one reservation, for a pupil or a staff member; the callers pass 0 for
    // the one that does not apply. The price comes in cents, so 350 is 3.50. The ASSERT leaves
    // only this helper: a failed save is reported, but the calling test goes on.
    void Meal(int eleve, int personnel, int type, TDateTime day, int cents, bool reservation = false)
    {
        TRepasEleves l(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleve;
        r->PERSONNEL_ID = personnel;
        r->REPAS_TYPE_ID = type;
        r->DATE_REPAS = day;
        r->COUT = Cents(cents);
        r->FLG_RESERVATION = reservation;
        l.Add(r);
        ASSERT_TRUE(l.Save());
    }

    // A node's texts and values, its children indented.
    static QStringList Arbre(const TDocumentCompte &d)
    {
        // Walks the tree depth first, parent before children, with two spaces per level. A
        // second-level node Jus with the value NomRepas=Jus thus gives "  Jus {NomRepas=Jus}".
        // Comparing the whole list checks order, depth and values at once.
        QStringList l;
        // A std::function and not a plain auto lambda, because the body calls itself by name; it
        // is captured by reference so that the finished object is the one called.
        std::function<void(const TNoeudDocumentCompte &, int)> noeud = [&](const TNoeudDocumentCompte &n, int niveau) {
            l << QString(niveau * 2, QLatin1Char(' ')) + n.Texte + QStringLiteral(" {") +
                     n.Valeurs.join(QStringLiteral("; ")) + QLatin1Char('}');
            for (const TNoeudDocumentCompte &e : n.Enfants)
                noeud(e, niveau + 1);
        };
        for (const TNoeudDocumentCompte &n : d.Eleves)
            noeud(n, 0);
        return l;
    }

    TUser savedUser;
    TypeFixture jus, internat;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TTypesRepas> types;
    TContexteDocumentsRepas contexte;
    // In-class initialisers run before the constructor body, which is why the constructor can
    // already use this date for the context.
    const TDateTime lundi = Day(2025, 1, 20);
    const TDateTime aujourdhui = Day(2025, 1, 15);
};

TEST_F(DocumentsCommandeRepas, CountedMealsByGroup)
{
    TEleve *p = PupilOfClass(*ecole, 'P');
    ASSERT_NE(p, nullptr);
    // Two identical pupil meals must merge into one line of quantity 2, while the staff meal at 0
    // goes to a group of its own.
    Meal(p->ELEVE_ID, 0, repas.id, lundi, 350);
    Meal(p->ELEVE_ID, 0, repas.id, lundi, 350);
    Meal(0, school.staffIds.first(), repas.id, lundi, 0);
    Meal(p->ELEVE_ID, 0, jus.id, lundi, 100);
    // Built after the meals are saved, so that the period's list can contain them. Keep this order
    // when adding a meal.
    TRepasEleveByDate periode(kYear, lundi, lundi, false);
    contexte.Restaurant = QStringLiteral("Réfectoire du haut");

    const TDocumentCompte d =
        DocumentListeRepasConsommes(ConstruitGroupesRepas(*ecole, periode, *types, TFiltreCommandeRepas::Tous(lundi, lundi)),
                                    contexte);
    EXPECT_EQ(d.Modele, QStringLiteral("DocCommande"));
    EXPECT_EQ(d.NomRapport, QStringLiteral("Liste des repas"));
    EXPECT_TRUE(d.Message.isEmpty());
    // The first group adds up to 2 x 3.50 = 7 for the hot meals plus 1 for the drink, hence 8. The
    // drink's line comes first although it was saved last. The free staff meal keeps its quantity
    // of 1 but adds nothing.
    EXPECT_EQ(Arbre(d),
              QStringList({"Liste des repas {LIBELLE=Repas comptabilisés; TOTAL=8 €}",
                           "  Jus {LibelleRepas=Jus; PU=1 €; Quantite=1; Montant=1 €}",
                           "  Repas chaud {LibelleRepas=Repas chaud; PU=3,5 €; Quantite=2; Montant=7 €}",
                           "Liste des repas {LIBELLE=Repas gratuits du personnel; TOTAL=0 €}",
                           "  Repas chaud {LibelleRepas=Repas chaud; PU=0 €; Quantite=1; Montant=0 €}"}));
    EXPECT_EQ(d.Variable(QStringLiteral("Restaurant")), contexte.Restaurant);
    EXPECT_EQ(d.Variable(QStringLiteral("NomEcole")), contexte.NomEcole);
    EXPECT_EQ(d.Variable(QStringLiteral("AnneeScolaire")), QStringLiteral("2024 - 2025"));
    EXPECT_EQ(d.Variable(QStringLiteral("Periode")), QStringLiteral("Le lundi 20 janvier 2025"));
    EXPECT_EQ(d.Variable(QStringLiteral("DateDocument")), QStringLiteral("15 janvier 2025 - 10:00"));

    // A period of two days, no restaurant chosen, only the drink and drinks unticked.
    TFiltreCommandeRepas f = TFiltreCommandeRepas::Tous(lundi, lundi + 1.0);
    // The builder receives the groups and the context, not the filter, so the context's end date
    // must be moved together with the filter's for the printed period to follow.
    contexte.Fin = lundi + 1.0;
    contexte.Restaurant.clear();
    const TDocumentCompte deux = DocumentListeRepasConsommes(ConstruitGroupesRepas(*ecole, periode, *types, f), contexte);
    EXPECT_EQ(deux.Variable(QStringLiteral("Periode")),
              QStringLiteral("Du lundi 20 janvier 2025 au mardi 21 janvier 2025"));
    // Searches the raw variable list, so that an entry with an empty value would fail as well:
    // without a restaurant the variable must be left out altogether.
    EXPECT_FALSE(deux.Variables.join(QLatin1Char('\n')).contains(QStringLiteral("Restaurant=")));
    // The saved meals belong to these two kinds alone. With both unticked no group remains, and
    // the document must carry its message instead of lines.
    f.Genres[kTypeRepasRepas] = false;
    f.Genres[kTypeRepasBoisson] = false;
    const TDocumentCompte vide = DocumentListeRepasConsommes(ConstruitGroupesRepas(*ecole, periode, *types, f), contexte);
    EXPECT_TRUE(vide.Vide());
    EXPECT_EQ(vide.Message, QStringLiteral("Aucune information à imprimer."));
}

TEST_F(DocumentsCommandeRepas, BoardersAttendanceAndItsSpreadsheet)
{
    TEleve *interne = ecole->GetEleveById(school.boarderId);
    TEleve *p = PupilOfClass(*ecole, 'P');
    ASSERT_TRUE(interne && p);
    Meal(interne->ELEVE_ID, 0, internat.id, lundi, 0);
    Meal(interne->ELEVE_ID, 0, repas.id, lundi, 0); // not a boarders' type: no column
    Meal(p->ELEVE_ID, 0, internat.id, lundi, 0);    // not a boarder
    TRepasEleveByDate periode(kYear, lundi, lundi, false);
    const QStringList titres = {"Nom et prénom de l'élève", "Classe", "Repas internat"};

    // The grid has two fixed columns, then one per boarders' meal type. Of the three meals saved
    // only the first leaves a mark: the second has a type without a column, the third belongs to a
    // pupil who is not a boarder.
    const TGrillePresencesInternes g = GrillePresencesInternes(*ecole, periode, *types, lundi);
    EXPECT_EQ(g.Titres, titres);
    EXPECT_EQ(g.Largeurs, QList<int>({200, 130, 100}));
    ASSERT_EQ(g.Lignes.size(), 1);
    EXPECT_EQ(g.Lignes[0], QStringList({interne->GetNomPrenom(), interne->Classe->GetLibelle(), "X"}));
    const TDocumentCompte d = DocumentPresencesInternes(g, lundi, contexte);
    EXPECT_EQ(d.Modele, QStringLiteral("PresenceRepas"));
    EXPECT_EQ(d.NomRapport, QStringLiteral("Présence aux repas du lundi 20 janvier 2025"));
    EXPECT_EQ(d.Variable(QStringLiteral("NomRapport")), d.NomRapport);
    ASSERT_EQ(d.Eleves.size(), 1u);
    // Cell names count from 0: C0 is the name, C1 the class and C2 the first meal column, which
    // matches index 2 of the grid's row.
    EXPECT_EQ(d.Eleves[0].Valeur(QStringLiteral("C2")), QStringLiteral("X"));

    // A day without boarders' meals: the columns alone.
    const TGrillePresencesInternes vide = GrillePresencesInternes(*ecole, periode, *types, lundi + 1.0);
    EXPECT_EQ(vide.Titres, titres);
    EXPECT_TRUE(vide.Lignes.isEmpty());

    // The spreadsheet lists every boarder of the year, in text cells.
    QTemporaryDir dossier;
    // The export folder depends on APPDATA, so the variable is pointed at a temporary directory
    // for the duration of the export and its former value kept.
    const QByteArray avant = qgetenv("APPDATA");
    qputenv("APPDATA", dossier.path().toUtf8());
    QString erreur;
    const QString chemin = ExportePresencesInternes(TableauPresencesInternes(*ecole, periode, *types, lundi), erreur);
    // Computed while APPDATA is still redirected; after the restoration below it would name the
    // real folder and the prefix check would fail.
    const QString exportations = GetAppDataFolder() + QStringLiteral("/Exportations/");
    // qgetenv gives an empty array for a variable that does not exist, so an empty former value is
    // restored by removing the variable.
    if (avant.isEmpty())
        qunsetenv("APPDATA");
    else
        qputenv("APPDATA", avant);
    // The assertions wait until the environment is restored, because a failing ASSERT returns from
    // the test at once and would leave APPDATA redirected.
    ASSERT_FALSE(chemin.isEmpty()) << erreur.toStdString();
    EXPECT_TRUE(exportations.startsWith(dossier.path()));
    EXPECT_TRUE(chemin.startsWith(exportations)) << chemin.toStdString();
    const xlsxlecture::Feuille feuille = xlsxlecture::LitPremiereFeuille(chemin);
    ASSERT_TRUE(feuille.lue);
    QMap<QString, QString> lu;
    // Reduces each cell to its text. The maps are then compared whole, so an unexpected extra cell
    // fails the test just as a missing one does.
    for (auto it = feuille.cellules.cbegin(); it != feuille.cellules.cend(); ++it)
        lu[it.key()] = it->texte;
    const QMap<QString, QString> attendu = {{"A1", titres[0]},
                                            {"B1", titres[1]},
                                            {"C1", titres[2]},
                                            {"A2", interne->GetNomPrenom()},
                                            {"B2", interne->Classe->GetLibelle()},
                                            {"C2", "X"}};
    EXPECT_EQ(lu, attendu);
}

// Today's nursery and primary meals by service in numeric order, a class
// without service under "Service non défini", a secondary pupil never.
TEST_F(DocumentsCommandeRepas, RefectoryListByService)
{
    // Four fundamental classes with a pupil each.
    QList<TEleve *> eleves;
    // Takes the first pupil who has not left from each fundamental class, then moves on to the
    // next class. The four pupils must sit in different classes because the service number set
    // below belongs to the class.
    for (int i = 0; i < ecole->NbClasses() && eleves.size() < 4; ++i) {
        TClasse *c = ecole->GetClasse(i);
        if (!c->IsFondamental())
            continue;
        for (int j = 0; j < c->NbEleves(); ++j)
            if (TEleve *e = c->GetEleve(j); e && !e->FlgSortie) {
                eleves << e;
                break;
            }
    }
    ASSERT_EQ(eleves.size(), 4);
    // Pupil by pupil: service 2, 10, 1 and none (0). The pair 2 and 10 tells a numeric order from
    // a text order, which would put 10 before 2.
    const int services[] = {2, 10, 1, 0};
    for (int i = 0; i < 4; ++i)
        eleves[i]->Classe->SetNumeroServiceRepas(services[i]);
    {
        // Only service 1 gets a label in the catalogue, so services 2 and 10 show the fallback
        // "Service" plus number.
        TRepasServices catalogue;
        auto *s = new TRepasService;
        s->NUMERO_SERVICE = 1;
        s->LIBELLE = QStringLiteral("Premier service");
        catalogue.Add(s);
        ASSERT_TRUE(catalogue.Save());
    }
    for (TEleve *e : eleves)
        Meal(e->ELEVE_ID, 0, repas.id, aujourdhui, 350, true);
    // A second reservation for the pupil of service 1, who must be listed once under each meal.
    Meal(eleves[2]->ELEVE_ID, 0, jus.id, aujourdhui, 100, true);
    TEleve *sec = PupilOfClass(*ecole, '1');
    ASSERT_NE(sec, nullptr);
    Meal(sec->ELEVE_ID, 0, repas.id, aujourdhui, 350, true);
    Meal(eleves[0]->ELEVE_ID, 0, sandwich.id, aujourdhui + 1.0, 280, true); // tomorrow

    const TDocumentCompte d = DocumentRefectoire(*ecole, *types, aujourdhui, contexte);
    EXPECT_EQ(d.Modele, QStringLiteral("ListeEleveRefectoire"));
    EXPECT_EQ(d.NomRapport, QStringLiteral("Liste des repas réservés au 15 janvier 2025"));
    // Builds the expected line of a pupil at the third level, hence four spaces. The surname is
    // expected in capitals in Nom, while the node's text keeps GetNomPrenom as it is.
    auto eleve = [](TEleve *e) {
        return QStringLiteral("    %1 {Classe=%2; Nom=%3; Prenom=%4}")
            .arg(e->GetNomPrenom(), e->Classe->GetLibelle(), e->NOM.toUpper(), e->PRENOM);
    };
    // Services come out as 0, 1, 2, 10, which takes the pupils in the order 3, 2, 0, 1. The
    // secondary pupil's reservation and tomorrow's sandwich must not appear.
    QStringList attendu = {"Service non défini {NomService=Service non défini}",
                           "  Repas chaud {NomRepas=Repas chaud}", eleve(eleves[3]),
                           "Premier service {NomService=Premier service}",
                           "  Repas chaud {NomRepas=Repas chaud}", eleve(eleves[2]),
                           "  Jus {NomRepas=Jus}", eleve(eleves[2]),
                           "Service 2 {NomService=Service 2}",
                           "  Repas chaud {NomRepas=Repas chaud}", eleve(eleves[0]),
                           "Service 10 {NomService=Service 10}",
                           "  Repas chaud {NomRepas=Repas chaud}", eleve(eleves[1])};
    EXPECT_EQ(Arbre(d), attendu);
    EXPECT_EQ(d.Variable(QStringLiteral("SousTitre")), QStringLiteral("mercredi 15 janvier 2025"));
    // The school name comes from the global parameters here, whereas the list of counted meals
    // shows the one in the context.
    EXPECT_EQ(d.Variable(QStringLiteral("NomEcole")), GlobalParams.NOM_OFFIC);

    // Two days ahead, because tomorrow already holds the sandwich reservation.
    const TDocumentCompte vide = DocumentRefectoire(*ecole, *types, aujourdhui + 2.0, contexte);
    EXPECT_TRUE(vide.Vide());
    EXPECT_EQ(vide.Message, QStringLiteral("Aucune information à imprimer pour cette période"));
    EXPECT_TRUE(vide.MessageSimple);
}

TEST_F(DocumentsCommandeRepas, PerClassListPrintsEvenEmpty)
{
    TEleve *p = PupilOfClass(*ecole, 'P');
    ASSERT_NE(p, nullptr);
    Meal(p->ELEVE_ID, 0, repas.id, lundi, 350, true);
    // A staff reservation on the same day, which must add neither a class nor a line to the
    // per-class list.
    Meal(0, school.staffIds.first(), repas.id, lundi, 350, true);
    TRepasEleveByDate periode(kYear, lundi, lundi, false);
    const TDocumentCompte d =
        DocumentRepasParClasse(ConstruitListeClassesRepas(*ecole, periode, *types, lundi, lundi), contexte);
    EXPECT_EQ(d.Modele, QStringLiteral("DocCommandeClasse"));
    EXPECT_EQ(d.NomRapport, QStringLiteral("Récapitulatif repas"));
    const QString classe = p->Classe->GetLibelle();
    EXPECT_EQ(Arbre(d), QStringList({classe + QStringLiteral(" {Classe=") + classe + QLatin1Char('}'),
                                     QStringLiteral("  %1 {LibelleRepas=Repas chaud; Nom=%1}").arg(p->GetNomPrenom())}));
    EXPECT_EQ(d.Variable(QStringLiteral("DateDebut")), QStringLiteral("lundi 20 janvier 2025"));
    const TDocumentCompte vide = DocumentRepasParClasse({}, contexte);
    EXPECT_TRUE(vide.Vide());
    // Unlike the other lists, an empty one brings no message, which is how it stays printable
    // without a line.
    EXPECT_TRUE(vide.Message.isEmpty());
}

// A kiosk that records what it is asked.
class BorneEnregistreuse : public TBorneCuisineRepas
{
public:
    // The journal is held by reference and must outlive the kiosk, whose destructor still writes
    // to it.
    explicit BorneEnregistreuse(QStringList &journal) : m_journal(journal) {}
    ~BorneEnregistreuse() override { m_journal << QStringLiteral("libérée"); }
    void Prepare() override { m_journal << QStringLiteral("Prepare"); }
    void LoadDayOrders(int modele, int nbClasses, int service, TDateTime jour) override
    {
        m_journal << QStringLiteral("LoadDayOrders %1 %2 %3 %4")
                         .arg(modele)
                         .arg(nbClasses)
                         .arg(service)
                         .arg(jour.ToDate().toString(Qt::ISODate));
    }
    void PrintDayOrder() override { m_journal << QStringLiteral("PrintDayOrder"); }
    void PrintPreparationSheet(bool parType) override
    {
        m_journal << QStringLiteral("PrintPreparationSheet %1").arg(parType ? "type" : "ordre");
    }
    void PrintDayOrderTimes(int service, TDateTime jour) override
    {
        m_journal << QStringLiteral("PrintDayOrderTimes %1 %2").arg(service).arg(jour.ToDate().toString(Qt::ISODate));
    }

private:
    QStringList &m_journal;
};

TEST_F(DocumentsCommandeRepas, KitchenDocumentsThroughTheKioskHook)
{
    const TDateTime midi = lundi + 0.5;
    int demandes = 0;
    // An empty answer stands for a cancelled choice. The lambda below returns this variable by
    // reference capture, so assigning it later changes what the next call answers.
    std::optional<int> reponse;
    auto choisit = [&](const QStringList &) {
        ++demandes;
        return reponse;
    };
    // Without the kiosk module: its message, nothing asked.
    for (int index : {2, 3, 4, 5, 6, 9, 10})
        EXPECT_EQ(ImprimeDocumentCuisine(*ecole, index, midi, choisit), kDocumentBornesIndisponible) << index;
    EXPECT_EQ(demandes, 0);
    // Index 7 is not one of the kitchen documents: it gives an empty result even with no kiosk
    // installed.
    EXPECT_EQ(ImprimeDocumentCuisine(*ecole, 7, midi, choisit), QString());

    QStringList journal;
    // Each call of the factory makes a new kiosk, so every complete run ends with its release in
    // the journal.
    SetFabriqueBorneCuisine([&journal] { return std::make_unique<BorneEnregistreuse>(journal); });
    QStringList services;
    ecole->GetListeServicesRepas(services);
    ASSERT_TRUE(services.isEmpty());
    // No service number in the school: service 0 without asking.
    EXPECT_EQ(ImprimeDocumentCuisine(*ecole, 2, midi, choisit), QString());
    EXPECT_EQ(demandes, 0);
    // The second number is 0 because no class has a service yet; in the runs below one class has
    // service 3 and it becomes 1.
    EXPECT_EQ(journal, QStringList({"Prepare", "LoadDayOrders 1 0 0 2025-01-20", "PrintDayOrder", "libérée"}));

    // With services: the choice is asked; cancelled, nothing runs.
    TClasse *c = PupilOfClass(*ecole, 'P')->Classe;
    c->SetNumeroServiceRepas(3);
    journal.clear();
    EXPECT_EQ(ImprimeDocumentCuisine(*ecole, 5, midi, choisit), QString());
    EXPECT_EQ(demandes, 1);
    // An empty journal also proves that no kiosk was created and dropped, since its destructor
    // would have left an entry. The cancelled choice returns an empty string, not an error.
    EXPECT_TRUE(journal.isEmpty());

    struct Cas
    {
        int index;
        QStringList appels;
    };
    reponse = 3;
    // Indexes 3, 4, 5, 6 and 9 load the day's orders with model 4, 6, 7, 8 and 9, then print
    // either the order or a preparation sheet. Index 10 loads nothing and hands service and day
    // straight to the printing call.
    const QList<Cas> cas = {
        {3, {"Prepare", "LoadDayOrders 4 1 3 2025-01-20", "PrintDayOrder", "libérée"}},
        {4, {"Prepare", "LoadDayOrders 6 1 3 2025-01-20", "PrintDayOrder", "libérée"}},
        {5, {"Prepare", "LoadDayOrders 7 1 3 2025-01-20", "PrintPreparationSheet type", "libérée"}},
        {6, {"Prepare", "LoadDayOrders 8 1 3 2025-01-20", "PrintPreparationSheet ordre", "libérée"}},
        {9, {"Prepare", "LoadDayOrders 9 1 3 2025-01-20", "PrintDayOrder", "libérée"}},
        {10, {"Prepare", "PrintDayOrderTimes 3 2025-01-20", "libérée"}},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.index);
        journal.clear();
        EXPECT_EQ(ImprimeDocumentCuisine(*ecole, k.index, midi, choisit), QString());
        EXPECT_EQ(journal, k.appels);
    }
}

} // namespace
