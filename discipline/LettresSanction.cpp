/*
 * Builds the letters of sanctions as data for two printing routes, writes and reads the XML of the
 * first, and logs the letters sent. Both routes group the ticked rows by pupil, load a register
 * reduced to the facts needed, take each fact's first sanction and build one record a copy,
 * through LettreSanction or LigneLettre. The records hold ids and texts, not pointers to facts, so
 * the registers can be released once the records are built. EnregistreEnvoiLettres works from such
 * ids later: it loads the registers again and saves the letter dates in one transaction.
 */
#include "discipline/LettresSanction.h"

#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/UserCodes.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "discipline/Class_Discipline.h"
#include "discipline/GestionSanctions.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <map>

namespace {

// The text stays a QString here, so the encoding named is true only once the text is written out
// in it. Change the name and the way the file is written together.
const QString kDeclarationLettres = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");

// The first attribute of that name wins. A name that is absent and a name with an empty value both
// read as empty; TLettreSanction::Possede tells them apart.
QString ValeurAttributLettre(const QList<TAttributLettre> &liste, const QString &nom)
{
    for (const TAttributLettre &a : liste)
        if (a.Nom == nom)
            return a.Valeur;
    return QString();
}

QString ClasseLettre(TEleve *eleve)
{
    return eleve->Classe ? eleve->Classe->GetLibelle() : QString();
}

// A letter speaks of one sanction, the first of its fact. The result is null for a null fact as
// well as for a fact without a sanction, so callers can pass on a failed search.
TSanction *PremiereSanctionLettre(TFaitDiscipline *fait)
{
    return fait && fait->NbSanctions() > 0 ? fait->GetSanctions()->GetItem(0) : nullptr;
}

} // namespace

QString TLettreSanction::Valeur(const QString &nom) const
{
    return ValeurAttributLettre(Attributs, nom);
}

// Needed for attributes whose mere presence has a meaning, such as SanctionReportee, which
// LettreSanction adds only for a postponed sanction.
bool TLettreSanction::Possede(const QString &nom) const
{
    for (const TAttributLettre &a : Attributs)
        if (a.Nom == nom)
            return true;
    return false;
}

QString TLigneLettre::Valeur(const QString &nom) const
{
    return ValeurAttributLettre(Champs, nom);
}

QString HeureLettre(TDateTime heure)
{
    const QTime t = heure.ToTime();
    return QString::number(t.hour()) + QLatin1Char('h') +
           QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString TexteHoraireSanction(const QList<TJourSanction> &jours, bool virgules)
{
    QString texte;
    for (int i = 0; i < jours.size(); ++i) {
        const TJourSanction &j = jours.at(i);
        // The separator goes in front of each day but the first. Three days give "a, b et c", or
        // "a, b, c" with `virgules`; two give "a et b"; one gives no separator.
        if (!texte.isEmpty())
            texte += (!virgules && i == jours.size() - 1) ? QStringLiteral(" et ") : QStringLiteral(", ");
        texte += FormatDayMonth(j.Date);
        // An end without a start is left out, and the day then prints as its date alone.
        const bool debut = !j.Debut.IsZero();
        const bool fin = !j.Fin.IsZero();
        if (debut && fin)
            texte +=
                QStringLiteral(" de ") + HeureLettre(j.Debut) + QStringLiteral(" à ") + HeureLettre(j.Fin);
        else if (debut)
            texte += QStringLiteral(" à ") + HeureLettre(j.Debut);
    }
    return texte;
}

QList<TJourSanction> JoursSanction(TSanction *sanction)
{
    QList<TJourSanction> jours;
    if (!sanction)
        return jours;
    // The days keep the order of the sanction's schedule and are not sorted here, so jours.first()
    // in the callers is the schedule's first entry.
    for (int i = 0; i < sanction->GetTotalHorairePlanifie(); ++i) {
        const THoraireSanction *h = sanction->GetHoraire(i);
        jours.append({h->DateSanction, h->HeureDebut, h->HeureFin});
    }
    return jours;
}

QString TexteSuiviLettre(const QString &titre, TDateTime dateFait)
{
    return titre + QStringLiteral(" concernant les faits du ") + FormatDateFull(dateFait);
}

int NombreExemplaires(int canal, bool billet, int flagCourrier2, int flagMail2, bool mineur)
{
    // The notice is settled before the channel is looked at, so the second responsable's flags
    // have no effect on it.
    if (billet)
        return 1;
    // Age plays no part by e-mail: with flagMail2 at 1 an adult's letter also has two copies.
    // Every other channel follows the rule for post, where the same flag for post gives two copies
    // for a minor and one for an adult.
    if (canal == kCanalMail)
        return flagMail2 == 1 ? 2 : 1;
    return flagCourrier2 == 1 && mineur ? 2 : 1;
}

TLettreSanction LettreSanction(TEcole *ecole, TEleve *eleve, TFaitDiscipline *fait, TSanction *sanction,
                               int responsable, int numRtf, const QString &titre, const TModeleLettre &modele)
{
    // `eleve` and `fait` must not be null. `ecole` and `sanction` may be: their attributes are
    // then added empty, and the sanction's id is 0.
    TLettreSanction l;
    l.EleveId = eleve->ELEVE_ID;
    l.FaitId = fait->Id;
    l.SanctionId = sanction ? sanction->Id : 0;
    l.TexteSuivi = TexteSuiviLettre(titre, fait->DateFait);
    // Each name becomes an XML attribute in DonneesLettres, so it must be a valid XML name and be
    // added once only: an element with the same attribute twice is malformed, and
    // LitDonneesLettres would refuse the file.
    auto add = [&l](const char *nom, const QString &valeur) {
        l.Attributs.append({QString::fromLatin1(nom), valeur});
    };
    add("NomEleve", eleve->GetNomMajuscule());
    add("PrenomEleve", eleve->PRENOM);
    add("Nom", eleve->NOM);
    add("Prenom", eleve->PRENOM);
    add("Classe", ClasseLettre(eleve));
    add("EleveID", QString::number(eleve->ELEVE_ID));

    const tAdresseEleve a = eleve->GetAdresse();
    // Both branches add the same names in the same order and differ only in the source of the
    // values. Keep them in step, since the models depend on that order.
    if (responsable == 2) {
        add("NomResponsable", a.RESPONSABLE2_NOM);
        add("PrenomResponsable", a.RESPONSABLE2_PRENOM);
        add("Adresse", LigneAdresse(a.RESPONSABLE2_ADRESSE, a.RESPONSABLE2_NUMERO, a.RESPONSABLE2_NUM_BOITE));
        add("CodePostal", a.RESPONSABLE2_CODE_POSTAL);
        add("Localite", a.RESPONSABLE2_LOCALITE);
        add("Pays", a.RESPONSABLE2_LIBELLE_PAYS);
        add("MailResponsable", a.RESPONSABLE2_MAIL.trimmed());
        add("CiviliteResponsable", CiviliteCode(a.RESPONSABLE2_CIVILITE));
    } else {
        // Any number but 2 comes here, to the pupil's main address and its addressee.
        add("NomResponsable", a.NomDestinataire);
        add("PrenomResponsable", a.PrenomDestinataire);
        add("Adresse", LigneAdresse(a.ADRESSE, a.NUMERO, a.NUM_BOITE));
        add("CodePostal", a.CODE_POSTAL);
        add("Localite", a.LOCALITE);
        add("Pays", a.LIBELLE_PAYS);
        add("MailResponsable", a.MAIL.trimmed());
        add("CiviliteResponsable", CiviliteCode(a.RESPONSABLE1_CIVILITE));
    }

    add("NomEcole", GlobalParams.NOM_ECOLE);
    add("AdresseEcole", GlobalParams.ADRS_ECOLE);
    add("CPEcole", GlobalParams.CP_ECOLE);
    add("LocaliteEcole", GlobalParams.LOCA_ECOLE);
    add("TelephoneEcole", GlobalParams.TEL_ECOLE);
    add("DateJour", FormatDateLong(Clock::Today()));
    add("AnneeScolaire", ecole ? ecole->GetLibelleAnneeScolaire() : QString());
    add("NomEcoleOfficiel", GlobalParams.NOM_OFFIC);

    const QList<TJourSanction> jours = JoursSanction(sanction);
    add("ResumeFait", fait->GetTexteParent());
    add("LibelleSanction", sanction ? sanction->Libelle : QString());
    add("LieuSanction", sanction ? sanction->Lieu : QString());
    add("DateSanction", jours.isEmpty() ? QString() : FormatDateFull(jours.first().Date));
    // Here the hour is padded, "08:30", while HoraireSanction writes the same time as "8h30".
    add("HeureSanction", jours.isEmpty() || jours.first().Debut.IsZero()
                             ? QString()
                             : jours.first().Debut.ToTime().toString(QStringLiteral("hh:mm")));
    add("NomProfesseur", fait->NomProfesseur);
    add("TravailImpose", sanction ? sanction->Travail : QString());
    add("DateFait", FormatDateFull(fait->DateFait));
    // Added only for a postponed sanction, so its absence is the sign of an ordinary one.
    // LigneLettre does otherwise and always adds the field.
    if (sanction && sanction->NiveauReport > 0)
        add("SanctionReportee", QStringLiteral("Report de sanction"));
    add("HoraireSanction", TexteHoraireSanction(jours, false));
    add("NumRTF", QString::number(numRtf));
    // LitDonneesLettres reads this attribute and EleveID back into the letter's ids, so renaming
    // either here would leave those ids at 0 after reading.
    add("SanctionID", QString::number(l.SanctionId));
    add("MailObjet", TexteSuiviLettre(titre, fait->DateFait) + QStringLiteral(" - ") + eleve->GetNomPrenom());
    add("Cordonnee", modele.Adresse ? QStringLiteral("1") : QStringLiteral("0"));
    return l;
}

namespace {

// The ticked rows by pupil, in their order, each pupil's facts listed once.
struct TLignesParEleveLettre
{
    int EleveId = 0;
    // These point at the caller's rows, which must live as long as the group.
    QList<const TLigneGestionSanction *> Lignes;
    // Fact ids as text, the form InitRegistreDisciplineReduit is given them in.
    QStringList Faits;
};

QList<TLignesParEleveLettre> GroupeLignesLettre(const QList<const TLigneGestionSanction *> &lignes)
{
    // Groups come in the order in which their pupils first appear. Rows of pupils A, B, A give A
    // with its two rows, then B with one.
    QList<TLignesParEleveLettre> groupes;
    for (const TLigneGestionSanction *l : lignes) {
        // A null row, or one without a positive pupil id and fact id, is dropped here, so the
        // callers need not test for it.
        if (!l || l->EleveId <= 0 || l->FaitId <= 0)
            continue;
        auto it = std::find_if(groupes.begin(), groupes.end(),
                               [l](const TLignesParEleveLettre &g) { return g.EleveId == l->EleveId; });
        // Appending can move the list's contents, which makes the old iterator invalid; it is
        // taken again on the new last group.
        if (it == groupes.end()) {
            groupes.append({l->EleveId, {}, {}});
            it = groupes.end() - 1;
        }
        it->Lignes.append(l);
        if (!it->Faits.contains(QString::number(l->FaitId)))
            it->Faits.append(QString::number(l->FaitId));
    }
    return groupes;
}

} // namespace

void BuildLetterRecords(TEcole *ecole, const QList<const TLigneGestionSanction *> &lignes,
                        QList<TLettreSanction> &lettres, int canal, bool billet, int numRtf,
                        const QString &titre, const TModeleLettre &modele)
{
    if (!ecole)
        return;
    // Letters keep the rows' order, whatever the pupils' grouping.
    struct TPrete
    {
        const TLigneGestionSanction *Ligne;
        QList<TLettreSanction> Lettres;
    };
    // Letters are first kept beside the row they came from, because the loop below goes pupil by
    // pupil and not in the order of the rows.
    QList<TPrete> pretes;
    QList<TEleve *> touches;
    QSet<int> sanctionsVues;
    for (const TLignesParEleveLettre &g : GroupeLignesLettre(lignes)) {
        TEleve *eleve = ecole->GetEleveById(g.EleveId);
        if (!eleve)
            continue;
        touches << eleve;
        // Grouping lets the register be loaded once a pupil, with all the facts wanted from it,
        // instead of once a row.
        TRegistreDisciplineReduit *registre = eleve->InitRegistreDisciplineReduit(g.Faits);
        const tAdresseEleve a = eleve->GetAdresse();
        for (const TLigneGestionSanction *l : g.Lignes) {
            TFaitDiscipline *fait = registre ? registre->FindFaitById(l->FaitId) : nullptr;
            if (!fait)
                continue;
            TSanction *sanction = PremiereSanctionLettre(fait);
            // A fact without a sanction still gets its letter. Its id made negative serves as the
            // key, fact 12 as -12, so it can't be mistaken for a sanction with a positive id.
            const int sanctionId = sanction ? sanction->Id : -l->FaitId;
            // Three ticked days of one sanction are three rows with one key: the first builds the
            // letter and the other two stop here.
            if (sanctionsVues.contains(sanctionId))
                continue;
            sanctionsVues.insert(sanctionId);
            TPrete p{l, {}};
            const int n = NombreExemplaires(canal, billet, a.FLG_RESPONSABLE2_COURRIER,
                                            a.FLG_RESPONSABLE2_MAIL, !eleve->IsMajeur());
            // The copy's number is also the responsable's: copy 1 goes to the first, copy 2 to the
            // second.
            for (int i = 1; i <= n; ++i)
                p.Lettres.append(LettreSanction(ecole, eleve, fait, sanction, i, numRtf, titre, modele));
            pretes.append(p);
        }
    }
    // Puts the letters back in the order of the rows, matched by address. For pupils A, B, A the
    // groups gave A1, A3, B2, and this loop gives A1, B2, A3. A row that built no letter matches
    // nothing.
    for (const TLigneGestionSanction *l : lignes)
        for (const TPrete &p : std::as_const(pretes))
            if (p.Ligne == l)
                lettres.append(p.Lettres);
    // Facts and sanctions reached through the registers are not used past this point; the letters
    // hold their own texts.
    for (TEleve *e : touches)
        e->ReleaseRegistreDiscipline();
}

QString DonneesLettres(const QList<TLettreSanction> &lettres)
{
    QString corps;
    QXmlStreamWriter w(&corps);
    // LignesDonneesLettres relies on this formatting: it puts each element on a line of its own.
    // Line breaks inside an attribute value are written as character references, so they don't
    // split a line.
    w.setAutoFormatting(true);
    w.writeStartElement(QStringLiteral("Root"));
    for (const TLettreSanction &l : lettres) {
        w.writeStartElement(QStringLiteral("Eleve"));
        for (const TAttributLettre &a : l.Attributs)
            w.writeAttribute(a.Nom, a.Valeur);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    // The writer opens with a line break when it formats.
    while (corps.startsWith(QLatin1Char('\n')))
        corps.remove(0, 1);
    return kDeclarationLettres + QLatin1Char('\n') + corps;
}

QStringList LignesDonneesLettres(const QList<TLettreSanction> &lettres)
{
    QStringList lignes = DonneesLettres(lettres).split(QLatin1Char('\n'));
    // The end of the document leaves a line break, which the split turns into an empty last line.
    // Only empty lines at the end are removed.
    while (!lignes.isEmpty() && lignes.last().isEmpty())
        lignes.removeLast();
    return lignes;
}

bool LitDonneesLettres(const QString &xml, QList<TLettreSanction> &lettres, QString *erreur)
{
    // Read into a local list so that `lettres` keeps its content when the file turns out to be
    // malformed. On success it is replaced, not added to.
    QList<TLettreSanction> lues;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        // Every element but Eleve is passed over, the root included.
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("Eleve"))
            continue;
        TLettreSanction l;
        for (const QXmlStreamAttribute &a : r.attributes())
            l.Attributs.append({a.name().toString(), a.value().toString()});
        // Only these two ids can be restored. The fact's id and the tracking text are not among
        // the attributes, so FaitId stays 0 and TexteSuivi empty. A missing or unreadable number
        // gives 0.
        l.EleveId = l.Valeur(QStringLiteral("EleveID")).toInt();
        l.SanctionId = l.Valeur(QStringLiteral("SanctionID")).toInt();
        lues.append(l);
    }
    // A parsing error also ends the loop, so it has to be told apart from a normal end here.
    if (r.hasError()) {
        if (erreur)
            *erreur = r.errorString();
        return false;
    }
    lettres = lues;
    return true;
}

int EnregistreEnvoiLettres(TEcole *ecole, const QList<TEnvoiLettre> &envois, int type, TDateTime quand)
{
    if (!ecole || envois.isEmpty())
        return 0;
    // Sends are grouped so that each pupil's register is loaded and saved once. The map sorts by
    // id, hence the separate list that keeps the order in which pupils first appear.
    std::map<int, QList<TEnvoiLettre>> parEleve;
    QList<int> ordre;
    for (const TEnvoiLettre &e : envois) {
        if (!parEleve.count(e.EleveId))
            ordre << e.EleveId;
        parEleve[e.EleveId].append(e);
    }
    QList<TEleve *> touches;
    int notes = 0;
    // The sanction gets the day alone, while the document entry keeps the full moment.
    const TDateTime jour = DateOnly(quand);
    try {
        TSaveTransaction tx;
        for (int eleveId : std::as_const(ordre)) {
            TEleve *eleve = ecole->GetEleveById(eleveId);
            if (!eleve)
                continue;
            touches << eleve;
            const QList<TEnvoiLettre> &liste = parEleve[eleveId];
            QStringList faits;
            for (const TEnvoiLettre &e : liste)
                if (e.FaitId > 0 && !faits.contains(QString::number(e.FaitId)))
                    faits << QString::number(e.FaitId);
            // When none of the pupil's letters names a fact, no register is loaded and only the
            // document entries are made.
            TRegistreDisciplineReduit *registre =
                faits.isEmpty() ? nullptr : eleve->InitRegistreDisciplineReduit(faits);
            bool change = false;
            for (const TEnvoiLettre &e : liste) {
                // One failed entry stops everything: the exception leaves before Commit, so pupils
                // already handled are not kept either.
                if (!eleve->AjouteDocument(e.Texte, type, 0, quand))
                    throw Exception(
                        QStringLiteral("L'envoi du document n'a pas pu être noté dans le suivi de ") +
                        eleve->GetNomPrenom() + QLatin1Char('.'));
                // Counts entries, not sanctions: a letter sent in two copies counts twice.
                ++notes;
                TFaitDiscipline *fait = registre ? registre->FindFaitById(e.FaitId) : nullptr;
                // Without a known fact or a sanction id there is no letter date to set; the entry
                // made above still stands.
                if (!fait || e.SanctionId <= 0)
                    continue;
                for (int i = 0; i < fait->NbSanctions(); ++i) {
                    TSanction *s = fait->GetSanctions()->GetItem(i);
                    // The second copy of a letter finds the day already set by the first and
                    // changes nothing. A letter sent again on another day replaces the date.
                    if (s->Id == e.SanctionId && !(s->DateCourrier == jour)) {
                        s->DateCourrier = jour;
                        fait->AddSanction(s);
                        change = true;
                    }
                }
            }
            // `change` becomes true only for a fact found through the register, so `registre`
            // can't be null here.
            if (change)
                registre->Save();
        }
        tx.Commit();
    } catch (...) {
        // The pupils touched so far hold dates and entries in memory that were never committed.
        // Both are released before the error goes on to the caller.
        for (TEleve *e : touches) {
            e->ReleaseRegistreDiscipline();
            e->ReleaseDocuments();
        }
        throw;
    }
    // After a success only the registers are released; the documents stay with their pupils.
    for (TEleve *e : touches)
        e->ReleaseRegistreDiscipline();
    return notes;
}

QString PaysResponsable2(const QString &code)
{
    static const QList<QPair<QString, QString>> pays = {
        {QStringLiteral("FR"), QStringLiteral("FRANCE")},
        {QStringLiteral("LU"), QStringLiteral("GRAND DUCHÉ DU LUXEMBOURG")},
        {QStringLiteral("DE"), QStringLiteral("ALLEMAGNE")},
        {QStringLiteral("CH"), QStringLiteral("SUISSE")},
    };
    // Case and outer spaces don't count: " lu " gives "GRAND DUCHÉ DU LUXEMBOURG".
    for (const auto &[c, nom] : pays)
        if (c == code.trimmed().toUpper())
            return nom;
    return QString();
}

TLigneLettre LigneLettre(TEleve *eleve, TFaitDiscipline *fait, TSanction *sanction, int responsable)
{
    // As for LettreSanction, `eleve` and `fait` must not be null, while a null `sanction` leaves
    // its fields empty.
    TLigneLettre r;
    r.EleveId = eleve->ELEVE_ID;
    r.FaitId = fait->Id;
    r.SanctionId = sanction ? sanction->Id : 0;
    // True only for a sanction whose letter date is unset; a row without a sanction gives false.
    r.SansDateCourrier = sanction && sanction->DateCourrier.IsZero();
    r.DateFait = fait->DateFait;
    auto add = [&r](const char *nom, const QString &valeur) {
        r.Champs.append({QString::fromLatin1(nom), valeur});
    };
    add("LibelleEcole", GlobalParams.NOM_ECOLE);
    add("AdresseEcole", GlobalParams.ADRS_ECOLE);
    add("NumeroEcole", GetParamValeur(NumeroParam(QLatin1String("NUM_ECOLE"))));
    add("CP_Ecole", GlobalParams.CP_ECOLE);
    add("LocaliteEcole", GlobalParams.LOCA_ECOLE);
    add("DateLongJour", FormatDateLong(Clock::Today()));
    add("PrenomEleve", eleve->PRENOM);
    add("NomEleve", eleve->GetNomMajuscule());
    const tAdresseEleve a = eleve->GetAdresse();
    // Number "12" with box "B" gives "12 bte B"; with a blank box it stays "12".
    auto numero = [](const QString &n, const QString &boite) -> QString {
        return boite.trimmed().isEmpty() ? n : n + QStringLiteral(" bte ") + boite;
    };
    // Both branches must keep the same field names in the same order. The country comes from a
    // code for responsable 2 and from a ready label otherwise.
    if (responsable == 2) {
        add("PrenomResponsable", a.RESPONSABLE2_PRENOM);
        add("NomResponsable", a.RESPONSABLE2_NOM);
        add("RueResponsable", a.RESPONSABLE2_ADRESSE);
        add("NumeroResponsable", numero(a.RESPONSABLE2_NUMERO, a.RESPONSABLE2_NUM_BOITE));
        add("LocaliteResponsable", a.RESPONSABLE2_LOCALITE);
        add("CodeResponsable", a.RESPONSABLE2_CODE_POSTAL);
        add("PaysResponsable", PaysResponsable2(a.RESPONSABLE2_CODE_PAYS));
    } else {
        add("PrenomResponsable", a.PrenomDestinataire);
        add("NomResponsable", a.NomDestinataire);
        add("RueResponsable", a.ADRESSE);
        add("NumeroResponsable", numero(a.NUMERO, a.NUM_BOITE));
        add("LocaliteResponsable", a.LOCALITE);
        add("CodeResponsable", a.CODE_POSTAL);
        add("PaysResponsable", a.LIBELLE_PAYS);
    }
    add("Classe", ClasseLettre(eleve));
    add("ParamUser", QString::number(eleve->ELEVE_ID));
    add("ResumeFait", ReplaceLineBreaks(fait->GetTexteParent()));
    // The field is present in each row, and empty when the sanction is not postponed.
    add("SanctionReportee",
        sanction && sanction->NiveauReport > 0 ? QStringLiteral("Report de Sanction") : QString());
    add("LibelleSanction", sanction ? sanction->Libelle : QString());
    add("NomProf", fait->NomProfesseur);
    add("Travail", sanction ? sanction->Travail : QString());
    add("LieuSanction", sanction ? sanction->Lieu : QString());
    const QList<TJourSanction> jours = JoursSanction(sanction);
    // This route asks for commas throughout, so the last day is not joined by " et ".
    add("HoraireSanction", TexteHoraireSanction(jours, true));
    add("DateSanction", jours.isEmpty() ? QString() : FormatDateShort(jours.first().Date));
    add("HeureSanction", jours.isEmpty() || jours.first().Debut.IsZero()
                             ? QString()
                             : jours.first().Debut.ToTime().toString(QStringLiteral("hh:mm")));
    return r;
}

QList<TLigneLettre> LignesLettresPageImprimante(TEcole *ecole,
                                                const QList<const TLigneGestionSanction *> &lignes,
                                                int *sanctionsTrouvees)
{
    QList<TLigneLettre> rows;
    int trouvees = 0;
    // Without a school year the result is empty, and the count is still set to 0 below.
    if (ecole) {
        QSet<int> vues;
        QList<TEleve *> touches;
        // Rows come out pupil by pupil and are not put back in the order ticked, unlike the
        // letters of BuildLetterRecords.
        for (const TLignesParEleveLettre &g : GroupeLignesLettre(lignes)) {
            TEleve *eleve = ecole->GetEleveById(g.EleveId);
            if (!eleve)
                continue;
            touches << eleve;
            TRegistreDisciplineReduit *registre = eleve->InitRegistreDisciplineReduit(g.Faits);
            const tAdresseEleve a = eleve->GetAdresse();
            for (const TLigneGestionSanction *l : g.Lignes) {
                TFaitDiscipline *fait = registre ? registre->FindFaitById(l->FaitId) : nullptr;
                TSanction *sanction = PremiereSanctionLettre(fait);
                // A fact without a sanction gives no row on this route. A sanction already seen
                // through another ticked day is passed over.
                if (!sanction || vues.contains(sanction->Id))
                    continue;
                vues.insert(sanction->Id);
                // Counts sanctions, not rows: a minor's sanction with a second copy adds two rows
                // and one to the count.
                ++trouvees;
                rows.append(LigneLettre(eleve, fait, sanction, 1));
                // The e-mail flag is passed as 0 because the count for post doesn't look at it.
                if (NombreExemplaires(kCanalCourrier, false, a.FLG_RESPONSABLE2_COURRIER, 0,
                                      !eleve->IsMajeur()) == 2)
                    rows.append(LigneLettre(eleve, fait, sanction, 2));
            }
        }
        for (TEleve *e : touches)
            e->ReleaseRegistreDiscipline();
    }
    if (sanctionsTrouvees)
        *sanctionsTrouvees = trouvees;
    return rows;
}
