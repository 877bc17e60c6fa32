/*
 * Turns one day's meal rows into grouped orders for the kitchen, then into screen labels and
 * document data. BuildDayOrderTree reads the rows through the one-day cache behind Lignes, filters
 * them and has Grouper copy them into m_arbre; BuildTodayOrderTree must follow it, since it groups
 * today's orders from the same cached rows and then lets them go. Refresh runs its exchange steps
 * before these two, so that what they change in the database shows in the trees. DocumentCommande
 * prints the last tree built, while DocumentParClasse and DocumentParHeure count from the rows
 * themselves. Fields such as OrderDay, NumeroDoc, ServiceCount and BorneID steer the filters and
 * must be set before a build.
 */
#include "kiosks/mealkiosk/CommandesJour.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "kiosks/Class_Restaurant.h"
#include "kiosks/devicesync/EchangeRepasTelephone.h"
#include "kiosks/devicesync/FichiersAppareils.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/JourOuverture.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QDir>

#include <algorithm>

namespace {

// A supplement's letter: its code upper-cased, which must start with a letter.
bool CmdJourCodeSupplement(const TTypeRepas *supplement, QString &code)
{
    // A null supplement counts as one with an empty code. On failure `code` is left as it was. The
    // whole code is kept, not just its first character: " b2 " gives "B2", while "2b" is refused.
    const QString c = supplement ? supplement->CODE.trimmed().toUpper() : QString();
    if (c.isEmpty() || !c.at(0).isLetter())
        return false;
    code = c;
    return true;
}

QString CmdJourNomPersonnel(const TPersonnel &p)
{
    // Trimmed so that a missing name or first name leaves no stray blank, which would also upset
    // the sort by name.
    return QString(p.Nom + QLatin1Char(' ') + p.Prenom).trimmed();
}

QString CmdJourTypePersonnel(TEcole &ecole, const TPersonnel &p)
{
    const TPersonnelType *t = ecole.GetPersonnelsTypes()->FindById(p.TypePersonnel);
    return t ? t->LIBELLE : QString();
}

void CmdJourValeurs(TNoeudDocumentCompte &n, const TCommandesJour::TContexte &c, bool avecService)
{
    SetNodeValue(n, QStringLiteral("NomEcole"), c.NomEcole);
    SetNodeValue(n, QStringLiteral("AnneeScolaire"), c.AnneeScolaire);
    SetNodeValue(n, QStringLiteral("DateDebut"), c.DateDebut);
    if (avecService)
        SetNodeValue(n, QStringLiteral("Service"), c.Service);
}

QStringList CmdJourVariables(const TCommandesJour::TContexte &c)
{
    QStringList v;
    SetNodeValue(v, QStringLiteral("NomEcole"), c.NomEcole);
    SetNodeValue(v, QStringLiteral("AnneeScolaire"), c.AnneeScolaire);
    SetNodeValue(v, QStringLiteral("DateDebut"), c.DateDebut);
    SetNodeValue(v, QStringLiteral("Service"), c.Service);
    SetNodeValue(v, QStringLiteral("Restaurant"), c.Restaurant);
    return v;
}

} // namespace

// ---------------------------------------------------------------- documents and labels

QString ModeleDocumentCommandeJour(int numeroDoc)
{
    // The template's number is the document's only for 3 to 6, where it is built from it: 5 gives
    // "DocCommande5". Documents 9 and 10 use the templates numbered 7 and 8, so the two numberings
    // must not be mixed.
    switch (numeroDoc) {
    case 0:
    case 1:
        return QStringLiteral("DocCommandeDuJour");
    case 2:
        return QStringLiteral("DocCommandeCode");
    case 3:
    case 4:
    case 5:
    case 6:
        return QStringLiteral("DocCommande%1").arg(numeroDoc);
    case 7:
    case 8:
        return QStringLiteral("ListePreparationNumerotee");
    case 9:
        return QStringLiteral("DocCommande7");
    case 10:
        return QStringLiteral("DocCommande8");
    default:
        return QString();
    }
}

bool DocumentParRepas(int numeroDoc)
{
    // This choice acts in three places: BuildDayOrderTree then makes one group per meal,
    // ArbreAffiche shows the other tree, and DocumentCommande writes the person on the row instead
    // of a quantity.
    return numeroDoc == 3 || numeroDoc == 4;
}

QString MessageNumeroDocInvalide(int numeroDoc)
{
    return QStringLiteral("Le réglage NumeroDoc de la borne vaut %1 : aucun document ne porte ce numéro. "
                          "Choisissez un numéro de 0 à 10 dans le fichier ParametreRepas.ini.")
        .arg(numeroDoc);
}

int TArbreCommandesJour::NombreRepas() const
{
    int n = 0;
    // A group without rows still counts as one. Groups of 3, 1 and 0 rows give 3 + 1 + 1 = 5.
    for (const TGroupeCommandeJour &g : Groupes)
        n += std::max<int>(1, int(g.Repas.size()));
    return n;
}

QList<TEtiquetteCommande> EtiquettesCommande(const TArbreCommandesJour &arbre,
                                             const std::function<int(const QString &, int)> &largeur)
{
    QList<TEtiquetteCommande> etiquettes;
    if (arbre.Groupes.isEmpty()) {
        etiquettes << TEtiquetteCommande{kAucuneCommande, 50, 200, 12};
        return etiquettes;
    }
    // The first two columns hold 16 + 20 = 36 labels; from the 37th group a third column is needed
    // and the text shrinks to 11. The size is fixed before the loop because the widths are
    // measured at it.
    const int taille = arbre.Groupes.size() < 37 ? 12 : 11;
    int plusLarge = 0;
    for (const TGroupeCommandeJour &g : arbre.Groupes) {
        TEtiquetteCommande e;
        e.Texte = QString::number(g.Repas.size()) + QStringLiteral("x ") + g.Texte;
        e.Taille = taille;
        plusLarge = std::max(plusLarge, largeur ? largeur(e.Texte, taille) : 0);
        etiquettes << e;
    }
    // Places are given in a second pass, since the later columns depend on the widest label of the
    // whole list. With a widest text of 200 pixels the columns start at 50, 300 and 500. Label 15
    // is at height 600, label 16 starts again at 150, label 35 is at 720 and label 36 opens the
    // third column at 150.
    for (int i = 0; i < etiquettes.size(); ++i) {
        TEtiquetteCommande &e = etiquettes[i];
        if (i < 16) {
            e.Left = 50;
            e.Top = 150 + 30 * i;
        } else if (i < 36) {
            e.Left = plusLarge + 100;
            e.Top = 150 + 30 * (i - 16);
        } else {
            e.Left = 2 * plusLarge + 100;
            e.Top = 150 + 30 * (i - 36);
        }
    }
    return etiquettes;
}

QList<TDateTime> JoursCommande(TEcole &ecole, TDateTime aujourdhui)
{
    const TDateTime jour = DateOnly(aujourdhui);
    QList<TDateTime> jours{jour};
    // The search starts tomorrow, so today can't come twice. Today itself is listed first without
    // asking whether it is an opening day.
    jours << NextOpeningDays(jour + 1.0, 4, ecole.GetConges(), GlobalParams.REPA_MERCR);
    return jours;
}

QStringList LibellesJoursCommande(const QList<TDateTime> &jours)
{
    QStringList libelles;
    for (int i = 0; i < jours.size(); ++i)
        libelles << (i == 0 ? QStringLiteral("Commande du jour")
                            : QStringLiteral("Commande du ") + FormatDateFull(jours[i]));
    return libelles;
}

QString TexteServiceDocument(int service)
{
    // Class services run up to just below kServicePersonnel1, so the staff numbers are tested
    // apart. Zero and negative numbers fall through to the empty text.
    if (service == 1)
        return QStringLiteral("1er service -");
    if (service >= 2 && service < kServicePersonnel1)
        return QString::number(service) + QStringLiteral("e service -");
    if (service == kServicePersonnel1)
        return QStringLiteral("Service du personnel N°1 -");
    if (service == kServicePersonnel2)
        return QStringLiteral("Service du personnel N°2 -");
    return QString();
}

// ---------------------------------------------------------------- the day

QList<TLigneJour> LitLignesJour(int anneeScolaire, TDateTime jour)
{
    // The columns the lists read, not the whole row: the kitchen's day is
    // read again at every filter and refresh.
    QString colonnes =
        QStringLiteral("REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, FLG_RESERVATION, "
                       "DATE_REPAS, DATE_RESERVATION, RESERVATION_FOR_RESTO_ID");
    // These ten columns follow the eight fixed ones, and the fields below are read by position: a
    // column added or moved here means changing the indexes in the reading loop too.
    for (int i = 1; i <= 10; ++i)
        colonnes += QStringLiteral(", TYPE_SUPPLEMENT_%1").arg(i);
    TQuery q(DataModule1->DBItm);
    // The order by type then identifier is also the order of the groups, because Grouper adds a
    // group when it first meets its type and supplements.
    q.SQL().Add(
        QStringLiteral("SELECT %1 FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = :iAnnee AND DATE_REPAS = :dJour "
                       "ORDER BY REPAS_TYPE_ID, REPAS_ELEVE_ID")
            .arg(colonnes));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    // DATE_REPAS is compared for equality, so the time of day is dropped before binding.
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(jour));
    q.Open();
    QList<TLigneJour> lignes;
    for (; !q.Eof(); q.Next()) {
        TLigneJour l;
        l.Id = q.Fields(0).AsInteger();
        l.EleveId = q.Fields(1).AsInteger();
        l.PersonnelId = q.Fields(2).AsInteger();
        l.TypeId = q.Fields(3).AsInteger();
        l.Reservation = q.Fields(4).AsInteger() == 1;
        l.DateRepas = q.Fields(5).AsDateTime();
        l.DateReservation = q.Fields(6).AsDateTime();
        l.RestoId = q.Fields(7).AsInteger();
        // TYPE_SUPPLEMENT_1 is field 8 and goes to slot 0, TYPE_SUPPLEMENT_10 is field 17 and goes
        // to slot 9. A slot holding 0 means no supplement.
        for (int i = 0; i < 10; ++i)
            l.Supplements[size_t(i)] = q.Fields(8 + i).AsInteger();
        lignes << l;
    }
    return lignes;
}

TCommandesJour::TCommandesJour(TEcole &ecole) : m_ecole(ecole) {}

// Keeps the rows of one day at a time. The reference returned is to the cache itself: asking for
// another day or calling ReleaseDayMeals changes what it shows and invalidates pointers into it.
const QList<TLigneJour> &TCommandesJour::Lignes(TDateTime date)
{
    const TDateTime jour = date.IsZero() ? OrderDayDate() : DateOnly(date);
    // The flag is tested apart from the list, since a day without meals is a valid result that
    // need not be read again.
    if (!m_lignesLues || m_lignesJour != jour) {
        m_lignes = LitLignesJour(m_ecole.AnneeScolaire, jour);
        m_lignesJour = jour;
        m_lignesLues = true;
    }
    return m_lignes;
}

// Defined here because the header only declares TRepasDateDuJour, and the unique_ptr needs the
// full type to delete it.
TCommandesJour::~TCommandesJour() = default;

TDateTime TCommandesJour::Today()
{
    return Clock::Today();
}

TDateTime TCommandesJour::OrderDayDate() const
{
    // One clock for the day loaded and the day's filter: a kiosk whose
    // clock and the server's disagree around midnight still shows one day.
    if (OrderDay <= 0)
        return DateOnly(Today());
    const QList<TDateTime> jours = JoursCommande(m_ecole, Today());
    // The list holds today and up to four more days, so an OrderDay beyond its end falls back on
    // the last one: with five days, 7 gives index 4.
    return jours.value(std::min(OrderDay, int(jours.size()) - 1));
}

TRepasDateDuJour *TCommandesJour::LoadDayMeals(TDateTime date)
{
    // A collection already loaded is returned whatever `date` asks for. To change day, call
    // ReleaseDayMeals first.
    if (!m_dayMeals) {
        const TDateTime jour = date.IsZero() ? OrderDayDate() : DateOnly(date);
        m_dayMeals = std::make_unique<TRepasDateDuJour>(m_ecole.AnneeScolaire, jour, m_ecole.AnneePassee);
    }
    return m_dayMeals.get();
}

void TCommandesJour::ReleaseDayMeals()
{
    // Pointers got from DayMeals or LoadDayMeals are dead after this. The trees are untouched, as
    // they hold copies and not references to the rows. m_lignesJour keeps its old value, which no
    // longer counts once the flag is false.
    m_dayMeals.reset();
    m_lignes.clear();
    m_lignesLues = false;
}

const TArbreCommandesJour &TCommandesJour::ArbreAffiche() const
{
    // For those documents m_arbre is split into one group per meal for printing, whereas
    // m_arbreDuJour is always grouped and so still gives the screen its quantities.
    return DocumentParRepas(NumeroDoc) ? m_arbreDuJour : m_arbre;
}

bool TCommandesJour::GardeType(const TLigneJour &repas) const
{
    // The order of the tests matters for a meal whose type is unknown: it is kept when everything
    // is shown and dropped by either filter. A filter value other than the first two is treated as
    // meals only.
    if (AffichageRepas == kAffichageTout)
        return true;
    const TTypeRepas *type = m_ecole.GetTypesRepas()->FindById(repas.TypeId);
    if (!type)
        return false;
    return AffichageRepas == kAffichageSandwichs ? type->TYPE_REPAS == kTypeRepasSandwich
                                                 : type->TYPE_REPAS == kTypeRepasRepas;
}

bool TCommandesJour::DansService(const TRepasEleve &repas, int service) const
{
    // The service depends only on who eats, so the two identifiers are enough to reuse the
    // overload below.
    TLigneJour l;
    l.EleveId = repas.ELEVE_ID;
    l.PersonnelId = repas.PERSONNEL_ID;
    return DansService(l, service);
}

bool TCommandesJour::DansService(const TLigneJour &repas, int service) const
{
    // Without services in the school, every meal belongs to whichever service is asked.
    if (ServiceCount <= 0)
        return true;
    // A row carrying both identifiers counts as the pupil's, as it does in Grouper and
    // DocumentParClasse.
    if (repas.PersonnelId > 0 && repas.EleveId <= 0) {
        const TPersonnel *p = m_ecole.GetPersonnels()->GetById(repas.PersonnelId);
        const int numero = p ? p->NumService : 0;
        // A member of neither staff service eats at any of them.
        if (numero == 1)
            return service == kServicePersonnel1;
        if (numero == 2)
            return service == kServicePersonnel2;
        return true;
    }
    const TEleve *e = m_ecole.GetEleveById(repas.EleveId);
    // An unknown pupil, one without a class and a class without a service number all give 0 and
    // land in kServiceNonAttribue, so their meals still appear in one list instead of vanishing. A
    // class of service 2 matches service 2 alone.
    const int numero = e && e->Classe ? e->Classe->GetNumeroServiceRepas() : 0;
    if (numero <= 0)
        return service == kServiceNonAttribue;
    return numero == service;
}

// Copies the rows into groups, in the order received. With `parRepas` each row gets its own group;
// otherwise rows of the same type and the same supplements share one. Nothing in the tree points
// back to `repas`, which lets the callers release the rows afterwards.
void TCommandesJour::Grouper(TArbreCommandesJour &arbre, const QList<const TLigneJour *> &repas,
                             bool parRepas) const
{
    TTypesRepas *types = m_ecole.GetTypesRepas();
    for (const TLigneJour *r : repas) {
        const TTypeRepas *type = types->FindById(r->TypeId);
        QString texteRepas = type ? type->LIBELLE : QString();
        QString codes;
        bool codeManquant = false;
        for (int s : r->Supplements) {
            if (s == 0)
                continue;
            const TTypeRepas *supplement = types->FindById(s);
            // A type "Sandwich" with supplements coded A and C gives the text "Sandwich AC" and
            // keeps "Sandwich" as TexteRepas. Without CODE_REPAS the supplements' labels are
            // joined to TexteRepas itself and `codes` stays empty. An unknown supplement raises
            // the warning in the first mode and is passed over in the second.
            if (GlobalParams.CODE_REPAS) {
                QString code;
                if (CmdJourCodeSupplement(supplement, code))
                    codes += code;
                else
                    codeManquant = true;
            } else if (supplement) {
                texteRepas += QLatin1Char(' ') + supplement->LIBELLE;
            }
        }
        if (codeManquant)
            arbre.Avertissements << QStringLiteral("Un supplément n'a pas de lettre comme code");
        const QString texte = codes.isEmpty() ? texteRepas : texteRepas + QLatin1Char(' ') + codes;

        TRepasCommandeJour ligne;
        ligne.RepasId = r->Id;
        ligne.TexteRepas = texteRepas;
        // A person who is not found leaves the name and class empty, but the row is still added:
        // the kitchen's quantity must not depend on the person's record.
        if (r->EleveId > 0) {
            ligne.EleveId = r->EleveId;
            if (const TEleve *e = m_ecole.GetEleveById(r->EleveId)) {
                ligne.Nom = e->GetNomPrenom();
                ligne.Classe = e->Classe ? e->Classe->GetLibelle() : QString();
            }
        } else {
            ligne.PersonnelId = r->PersonnelId;
            if (const TPersonnel *p = m_ecole.GetPersonnels()->GetById(r->PersonnelId)) {
                ligne.Nom = CmdJourNomPersonnel(*p);
                ligne.Classe = CmdJourTypePersonnel(m_ecole, *p);
            }
        }

        // Looked up afresh for each row, because appending to the list may move the groups and
        // leave an older pointer dangling.
        TGroupeCommandeJour *groupe = nullptr;
        if (!parRepas) {
            for (TGroupeCommandeJour &g : arbre.Groupes)
                if (g.TypeId == r->TypeId && g.Supplements == r->Supplements) {
                    groupe = &g;
                    break;
                }
        }
        if (!groupe) {
            TGroupeCommandeJour g;
            g.TypeId = r->TypeId;
            g.Supplements = r->Supplements;
            g.Codes = codes;
            g.TexteRepas = texteRepas;
            g.Texte = texte;
            arbre.Groupes << g;
            groupe = &arbre.Groupes.last();
        }
        groupe->Repas << ligne;
    }
    // Sorted once all rows are in. The comparison follows the locale, and the stable sort keeps
    // people of the same name in the order of the rows.
    for (TGroupeCommandeJour &g : arbre.Groupes)
        std::stable_sort(g.Repas.begin(), g.Repas.end(),
                         [](const TRepasCommandeJour &a, const TRepasCommandeJour &b) {
                             return a.Nom.localeAwareCompare(b.Nom) < 0;
                         });
}

void TCommandesJour::BuildDayOrderTree(int service, TDateTime date)
{
    // The date and service are remembered for the documents, which are asked for later without
    // them. A zero date stays zero here and means the day of OrderDay, which Lignes works out.
    OrderListDate = date.IsZero() ? TDateTime() : DateOnly(date);
    PrintDate = OrderListDate;
    PrintService = service;
    m_ecole.ReleaseRepas();
    m_arbre = TArbreCommandesJour();
    // Has to come before Lignes, which would otherwise return the cached rows and miss what was
    // recorded since. The tree is emptied first too, so a failed read leaves no orders of an
    // earlier day in it.
    ReleaseDayMeals();
    const QList<TLigneJour> &lignes = Lignes(date);

    const TDateTime aujourdhui = Today();
    const TDateTime jourChoisi = OrderDay > 0 ? OrderDayDate() : TDateTime();
    // These pointers lead into m_lignes, so nothing may reload or release the rows before Grouper
    // has copied them.
    QList<const TLigneJour *> gardes;
    for (const TLigneJour &l : lignes) {
        const TLigneJour *r = &l;
        if (!DansService(*r, service))
            continue;
        const TDateTime jour = DateOnly(r->DateRepas);
        // Only reservations pass, and only for today, the day chosen by OrderDay or the date given
        // by the caller. The last two are compared only when they are set.
        if (!r->Reservation || !(jour == aujourdhui || (!jourChoisi.IsZero() && jour == jourChoisi) ||
                                 (!OrderListDate.IsZero() && jour == OrderListDate)))
            continue;
        if (!GardeType(*r))
            continue;
        // A meal reserved for no particular restaurant is shown at every kiosk. With BorneID 2,
        // rows with RestoId 0 or 2 stay and one with 3 is dropped; a kiosk with BorneID 0 filters
        // nothing.
        if (GlobalParams.CH_PER_RES && BorneID > 0 && r->RestoId > 0 && r->RestoId != BorneID)
            continue;
        gardes << r;
    }
    Grouper(m_arbre, gardes, DocumentParRepas(NumeroDoc));
}

// Works on the rows BuildDayOrderTree left in the cache and reads nothing itself. If they were
// released, or belong to another day, the tree comes out empty.
void TCommandesJour::BuildTodayOrderTree(int service)
{
    m_arbreDuJour = TArbreCommandesJour();
    if (m_lignesLues) {
        const TDateTime aujourdhui = Today();
        QList<const TLigneJour *> gardes;
        for (const TLigneJour &l : std::as_const(m_lignes))
            if (l.Reservation && DateOnly(l.DateRepas) == aujourdhui && DansService(l, service) &&
                GardeType(l))
                gardes << &l;
        Grouper(m_arbreDuJour, gardes, false);
    }
    ReleaseDayMeals();
}

void TCommandesJour::ApplyOrderFilter(int affichage, int service)
{
    // Set before the builds because GardeType reads it. The zero date also clears OrderListDate,
    // so a date given earlier is dropped and the day of OrderDay is shown again.
    AffichageRepas = affichage;
    BuildDayOrderTree(service, TDateTime());
    BuildTodayOrderTree(service);
}

// ---------------------------------------------------------------- refresh

void TCommandesJour::RemoveDuplicateReservations(TRapportActualisation &rapport)
{
    // As in the other steps, an Exception becomes a line in the report and goes no further, so
    // that Refresh can carry on with the next step.
    try {
        m_ecole.SupprimeDoublonsReservationsRepas();
    } catch (const Exception &e) {
        rapport.Erreurs << QStringLiteral("Les réservations en double n'ont pas pu être supprimées : ") +
                               e.Message();
    }
}

void TCommandesJour::ImportPlatformReservations(TRapportActualisation &rapport)
{
    if (GlobalParams.REPAS_LMV <= 0)
        return;
    try {
        TDateTime jour = Today();
        if (!m_dayMeals) {
            LoadDayMeals();
            if (OrderDay > 0)
                jour = m_dayMeals->Date;
        }
        // The rows read before the import are not the day's any more.
        m_lignes.clear();
        // Only the rows are dropped, not through ReleaseDayMeals: the collection must stay alive,
        // as the import below receives it.
        m_lignesLues = false;
        // Declared before the exchange, whose callback writes into it by reference. The texts
        // reach the report only when the import ends without an exception.
        QStringList statuts;
        TEchangeRepasLmv echange(TPolitiqueLmv::CommandeRepas, &m_ecole,
                                 [&statuts](const QString &texte) { statuts << texte; });
        if (!echange.BibliothequeChargee()) {
            rapport.Erreurs << QStringLiteral("Les réservations de Lumeval n'ont pas pu être importées : la "
                                              "bibliothèque de communication est absente.");
            return;
        }
        echange.ImportOnlineReservations(nullptr, jour, m_dayMeals.get());
        rapport.Statuts << statuts;
    } catch (const Exception &e) {
        rapport.Erreurs << QStringLiteral("Les réservations de Lumeval n'ont pas pu être importées : ") +
                               e.Message();
    }
}

void TCommandesJour::SendScannerFiles(TRapportActualisation &rapport)
{
    if (!GlobalParams.REPA_FTP)
        return;
    try {
        const QString dossier = DossierEchangeRepas();
        QDir().mkpath(dossier);
        // Both contents are built before the first write, and both files are written before the
        // first upload. An error in building or writing therefore sends nothing, rather than one
        // new file beside an old one.
        const std::pair<QString, QByteArray> fichiers[] = {
            {kAppareilsTypeRepasTxt, OctetsTypeRepasTelephone(&m_ecole)},
            {kEchangeReceptionRepas, OctetsReceptionRepas(&m_ecole)},
        };
        for (const auto &[nom, octets] : fichiers) {
            QString erreur;
            if (!EcritFichierAppareil(QDir(dossier).filePath(nom), octets, erreur)) {
                rapport.Erreurs << QStringLiteral("Le fichier %1 des scanners n'a pas pu être écrit : %2")
                                       .arg(nom, erreur);
                return;
            }
        }
        for (const auto &[nom, octets] : fichiers) {
            QString erreur;
            if (!UploadFileToFtp(kAppareilsDossierUnique, dossier, nom, erreur)) {
                rapport.Erreurs << QStringLiteral("Le fichier %1 n'a pas pu être envoyé aux scanners : %2")
                                       .arg(nom, erreur);
                return;
            }
        }
    } catch (const Exception &e) {
        rapport.Erreurs << QStringLiteral("Les fichiers des scanners n'ont pas pu être envoyés : ") +
                               e.Message();
    }
}

void TCommandesJour::IntegrateTabletReservations(TRapportActualisation &rapport)
{
    if (GlobalParams.TABL_RESER == 0)
        return;
    const TReceptionTablettesRepas &reception = ReceptionTablettesRepas();
    if (!reception) {
        rapport.Erreurs << QStringLiteral("Les réservations des tablettes n'ont pas pu être reçues : la "
                                          "synchronisation des tablettes n'est pas installée.");
        return;
    }
    // The buttons say to wait, and get their captions back whatever happens.
    struct Attente
    {
        // Created after the early returns above, so the wait is announced only when a reception is
        // really tried. It lives to the end of the method: `false` is told after the day's rows
        // have been released.
        const std::function<void(bool)> &f;
        explicit Attente(const std::function<void(bool)> &fn) : f(fn)
        {
            if (f)
                f(true);
        }
        ~Attente()
        {
            if (f)
                f(false);
        }
    } attente(OnAttente);
    try {
        // A refusal and an exception are each reported once, and both go on to the release below,
        // so the next build reads the database again either way.
        if (!reception(&m_ecole, false))
            rapport.Erreurs << QStringLiteral("Les réservations des tablettes n'ont pas pu être reçues.");
    } catch (const Exception &e) {
        rapport.Erreurs << QStringLiteral("Les réservations des tablettes n'ont pas pu être reçues : ") +
                               e.Message();
    }
    // What the tablets recorded is in the database, not in the day's rows read before.
    ReleaseDayMeals();
}

// The order counts: duplicates are removed and platform reservations imported before the scanners'
// files are made, and the tablets are received before the trees are built. BuildTodayOrderTree
// comes last because it uses up the rows read by BuildDayOrderTree.
TRapportActualisation TCommandesJour::Refresh(int service)
{
    TRapportActualisation rapport;
    RemoveDuplicateReservations(rapport);
    ImportPlatformReservations(rapport);
    SendScannerFiles(rapport);
    IntegrateTabletReservations(rapport);
    try {
        BuildDayOrderTree(service, TDateTime());
        BuildTodayOrderTree(service);
    } catch (const Exception &e) {
        rapport.Erreurs << QStringLiteral("Les commandes du jour n'ont pas pu être lues : ") + e.Message();
    }
    return rapport;
}

// ---------------------------------------------------------------- documents' data

TCommandesJour::TContexte TCommandesJour::Contexte(int service) const
{
    TContexte c;
    c.NomEcole = GlobalParams.NOM_OFFIC;
    c.AnneeScolaire = m_ecole.GetLibelleAnneeScolaire();
    const TDateTime maintenant = Clock::Now();
    // A given date is joined to the present time of day, since dates count in days with the time
    // as a fraction. At 10:30 the difference is 0.4375, so a list for next Tuesday is headed
    // Tuesday 10:30.
    const TDateTime moment =
        OrderListDate.IsZero() ? maintenant : DateOnly(OrderListDate) + (maintenant - DateOnly(maintenant));
    c.DateDebut = FormatDateFull(moment) + QLatin1Char(' ') + FormatTimeLong(moment);
    if (ServiceCount > 0)
        c.Service = TexteServiceDocument(service);
    if (BorneID > 0) {
        TAllRestaurant restaurants;
        if (const TRestaurant *r = restaurants.FindRestaurant(BorneID))
            c.Restaurant = r->LIBELLE;
    }
    return c;
}

// Relies on the last BuildDayOrderTree for the groups and the service. NumeroDoc must still be
// what it was then: passing from 3 to 5 without a rebuild would print groups of one meal each.
TDocumentCompte TCommandesJour::DocumentCommande() const
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Commande du jour");
    d.Modele = ModeleDocumentCommandeJour(NumeroDoc);
    const TContexte contexte = Contexte(PrintService);
    d.Variables = CmdJourVariables(contexte);
    const bool parRepas = DocumentParRepas(NumeroDoc);
    const bool personnes = NumeroDoc == 5 || NumeroDoc == 6;
    for (const TGroupeCommandeJour &g : m_arbre.Groupes) {
        TNoeudDocumentCompte &n = d.AjouteEleve(g.Texte);
        // With CODE_REPAS the letters go to Supplement, so REPAS takes the text without them to
        // avoid showing them twice. A group of four meals is written "4x"; a document with one row
        // per meal writes "0x".
        n.Valeurs << QStringLiteral("REPAS=") + (GlobalParams.CODE_REPAS ? g.TexteRepas : g.Texte)
                  << QStringLiteral("Quantite=") +
                         (parRepas ? QStringLiteral("0") : QString::number(g.Repas.size())) + QLatin1Char('x')
                  << QStringLiteral("Supplement=") + g.Codes;
        // Here a group holds exactly one meal, so its first row is the person. Documents 5 and 6
        // instead get one child node per person under the group.
        if (parRepas && !g.Repas.isEmpty()) {
            n.Valeurs << QStringLiteral("NomPrenom=") + g.Repas.first().Nom
                      << QStringLiteral("Classe=") + g.Repas.first().Classe;
        } else if (personnes) {
            for (const TRepasCommandeJour &r : g.Repas) {
                TNoeudDocumentCompte &p = n.Ajoute(r.Nom);
                p.Valeurs << QStringLiteral("NomPrenom=") + r.Nom << QStringLiteral("Classe=") + r.Classe;
            }
        }
    }
    return d;
}

TDocumentCompte TCommandesJour::DocumentParClasse()
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Commande du jour");
    d.Modele = ModeleDocumentCommandeJour(9);
    const TContexte contexte = Contexte(PrintService);
    d.Variables = CmdJourVariables(contexte);
    // Read again if BuildTodayOrderTree has let the rows go. The trees play no part here, so
    // neither AffichageRepas nor the restaurant filter applies. The reference holds to the end
    // because nothing below asks Lignes for another day.
    const QList<TLigneJour> &jour = Lignes(PrintDate);
    TTypesRepas *types = m_ecole.GetTypesRepas();

    // Each type's reservations by person, in the day's order.
    auto remplit = [&](TNoeudDocumentCompte &racine, auto estDeLaPersonne, const QString &nom,
                       const QString &classe, bool avecClasse) {
        // Types are the outer loop, so one person's nodes are added in the order of the type list.
        // Types the person has not reserved create no node, which is what lets a class without
        // orders be recognised by its empty children.
        for (int t = 0; t < types->Count(); ++t) {
            const TTypeRepas *type = types->GetItem(t);
            int siens = 0;
            for (const TLigneJour &r : jour)
                if (r.Reservation && r.TypeId == type->Id && estDeLaPersonne(r))
                    ++siens;
            if (siens == 0)
                continue;
            TNoeudDocumentCompte *noeud = nullptr;
            // Matched by label, so two types of the same name share one node and one quantity.
            for (TNoeudDocumentCompte &e : racine.Enfants)
                if (e.Texte == type->LIBELLE) {
                    noeud = &e;
                    break;
                }
            if (!noeud) {
                noeud = &racine.Ajoute(type->LIBELLE);
                noeud->Valeurs << QStringLiteral("REPAS=") + type->LIBELLE;
            }
            // The name is repeated once per reservation, because the quantity is the number of
            // children: a pupil with two meals of a type adds two nodes and counts for 2.
            for (int k = 0; k < siens; ++k) {
                TNoeudDocumentCompte &p = noeud->Ajoute(nom);
                p.Valeurs << QStringLiteral("NomPrenom=") + nom;
                if (avecClasse)
                    p.Valeurs << QStringLiteral("Classe=") + classe;
            }
        }
    };
    // Must run after the last person has been added, as it counts the children present at that
    // moment.
    auto quantites = [](TNoeudDocumentCompte &racine) {
        for (TNoeudDocumentCompte &t : racine.Enfants)
            SetNodeValue(t, QStringLiteral("Quantite"), QString::number(t.Enfants.size()) + QLatin1Char('x'));
    };

    const bool personnel = PrintService == kServicePersonnel1 || PrintService == kServicePersonnel2;
    if (!personnel) {
        for (int c = 0; c < m_ecole.NbClasses(); ++c) {
            TClasse *classe = m_ecole.GetClasse(c);
            const int numero = classe->GetNumeroServiceRepas();
            // The rule of DansService applied to a whole class: a class without a number goes with
            // kServiceNonAttribue, and without services every class is taken.
            const bool sienne = ServiceCount <= 0 || numero == PrintService ||
                                (numero <= 0 && PrintService == kServiceNonAttribue);
            if (!sienne)
                continue;
            TNoeudDocumentCompte racine;
            racine.Texte = classe->GetLibelle();
            CmdJourValeurs(racine, contexte, false);
            SetNodeValue(racine, QStringLiteral("Classe"), classe->GetLibelle());
            for (int i = 0; i < classe->NbEleves(); ++i) {
                const TEleve *e = classe->GetEleve(i);
                const int id = e->ELEVE_ID;
                remplit(
                    racine, [id](const TLigneJour &r) { return r.EleveId == id; }, e->GetNomPrenom(),
                    classe->GetLibelle(), true);
            }
            if (racine.Enfants.empty())
                continue;
            quantites(racine);
            d.Eleves.push_back(std::move(racine));
        }
    }
    // The staff have a node of their own when one of their services is printed, or when the school
    // has no services and none was asked. A class service leaves them out.
    if (personnel || (ServiceCount <= 0 && PrintService == 0)) {
        TNoeudDocumentCompte racine;
        racine.Texte = QStringLiteral("Personnel");
        CmdJourValeurs(racine, contexte, false);
        // Set by hand because the heading text from TexteServiceDocument ends with a dash.
        if (PrintService == kServicePersonnel1)
            SetNodeValue(racine, QStringLiteral("Service"), QStringLiteral("Service du personnel N°1"));
        else if (PrintService == kServicePersonnel2)
            SetNodeValue(racine, QStringLiteral("Service"), QStringLiteral("Service du personnel N°2"));
        SetNodeValue(racine, QStringLiteral("Classe"), QStringLiteral("Personnel"));
        TPersonnels *membres = m_ecole.GetPersonnels();
        for (int i = 0; i < membres->Count(); ++i) {
            const TPersonnel *p = membres->GetItem(i);
            // The restriction applies only to the two staff services; otherwise every member is
            // gone through.
            if ((PrintService == kServicePersonnel1 && p->NumService != 1) ||
                (PrintService == kServicePersonnel2 && p->NumService != 2))
                continue;
            const int id = p->Id;
            // Rows that also name a pupil are excluded, since they are already counted in the
            // pupil's class.
            remplit(
                racine, [id](const TLigneJour &r) { return r.EleveId <= 0 && r.PersonnelId == id; },
                CmdJourNomPersonnel(*p), QString(), false);
        }
        if (!racine.Enfants.empty()) {
            quantites(racine);
            d.Eleves.push_back(std::move(racine));
        }
    }
    return d;
}

TDocumentCompte TCommandesJour::DocumentParHeure(int service)
{
    TDocumentCompte d;
    d.NomRapport = QStringLiteral("Commande du jour");
    d.Modele = ModeleDocumentCommandeJour(10);
    // The list by time is today's, whatever day was asked.
    const TDateTime dateDonnee = OrderListDate;
    // Contexte takes its heading date from OrderListDate. It is zeroed for that one call, which
    // gives the present moment, then put back for the documents that follow the day shown.
    OrderListDate = TDateTime();
    const TContexte contexte = Contexte(service);
    OrderListDate = dateDonnee;
    d.Variables = CmdJourVariables(contexte);
    // Read into a list of its own rather than through Lignes, which would replace the day held in
    // the cache. The pointers gathered below lead into this list, so it has to outlive them.
    const QList<TLigneJour> jour = LitLignesJour(m_ecole.AnneeScolaire, Today());
    QList<const TLigneJour *> repas;
    for (const TLigneJour &l : jour) {
        const TLigneJour *r = &l;
        if (!r->Reservation || r->EleveId <= 0)
            continue;
        const TEleve *e = m_ecole.GetEleveById(r->EleveId);
        const int numero = e && e->Classe ? e->Classe->GetNumeroServiceRepas() : 0;
        const bool sien =
            ServiceCount <= 0 || numero == service || (numero <= 0 && service == kServiceNonAttribue);
        // A pupil who is not found is dropped here, and the loop that fills the document relies on
        // it: it uses the pupil without testing for null.
        if (e && sien)
            repas << r;
    }
    // Reservations made at the same moment keep the order of the query, by type then identifier.
    std::stable_sort(repas.begin(), repas.end(), [](const TLigneJour *a, const TLigneJour *b) {
        return a->DateReservation < b->DateReservation;
    });
    TTypesRepas *types = m_ecole.GetTypesRepas();
    for (const TLigneJour *r : repas) {
        const TEleve *e = m_ecole.GetEleveById(r->EleveId);
        const TTypeRepas *type = types->FindById(r->TypeId);
        TNoeudDocumentCompte &n = d.AjouteEleve(e->GetNomPrenom());
        // An unknown meal type leaves REPAS empty but keeps the line, so the pupil's reservation
        // is still listed.
        n.Valeurs << QStringLiteral("REPAS=") + (type ? type->LIBELLE : QString())
                  << QStringLiteral("Heure=") + FormatDateShort(r->DateReservation) + QLatin1Char(' ') +
                         FormatTimeLong(r->DateReservation)
                  << QStringLiteral("NomPrenom=") + e->GetNomPrenom()
                  << QStringLiteral("Classe=") + (e->Classe ? e->Classe->GetLibelle() : QString());
    }
    return d;
}
