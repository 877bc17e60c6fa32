// The pupils' data of the year for letters and list reports.
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/Secrets.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Sorties.h"
#include "platform/TMemTable.h"

#include <QHash>
#include <QSet>

namespace {

// The year's study rows with the pupil's identity, address and information.
QStringList LignesDonneesEleves()
{
    // The text ends inside an open WHERE clause: RemplitDonneesEleves appends further " and"
    // conditions and then the order, so nothing may follow the year's condition here.
    QStringList l;
    l << QStringLiteral("select ELEVES.ELEVE_ID, ELEVES.NOM, ELEVES.PRENOM, ELEVES.NAISSANCE_DATE, "
                        "ELEVES.LIEU_NAISSANCE, ELEVES.CODE_NATIONALITE, ELEVES.NISS, ELEVES.TELEPHONE, "
                        "ELEVES.CODE_PAYS_NAIS, ELEVES.SEXE_TYPE, ELEVES.MATRICULE, ELEVES.CTI_ID, "
                        "ELEVES.CODE_CARTE, ELEVES.NOTES")
      << QStringLiteral(" , ETUDES.ANCIENNE_ECOLE, ETUDES.INSCRIPTION_DATE, ETUDES.CODE_RELIGION, "
                        "ETUDES.CODE_LANGUE, ETUDES.CODE_LANGUE_2, ETUDES.CODE_LANGUE_3, ETUDES.CLASSE_CODE, "
                        "ETUDES.CODE_IMPLANTATION, ETUDES.GRILLE_CODE, ETUDES.SOUS_CLASSE, ETUDES.DATE_SORTIE, "
                        "ETUDES.CODE_INTEXT, ETUDES.TITULAIRE_ID, ETUDES.DATE_LIBRE, ETUDES.TYPE_RESULTAT")
      << QStringLiteral(" , CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT")
      << QStringLiteral(" , ADRESSE.NOM_RESP, ADRESSE.PRENOM_RESP, ADRESSE.QUALITE_RESP, ADRESSE.ADRESSE, "
                        "ADRESSE.NUMERO, ADRESSE.NUM_BOITE, ADRESSE.CODE_POSTAL2, ADRESSE.LOCALITE, "
                        "ADRESSE.TEL_DOMICILE, ADRESSE.TEL_BUREAU, ADRESSE.CODE_PAYS, ADRESSE.MAIL");
    // Each column brings its own leading comma, since the list continues the one above. The prefix
    // stays in the column name, so these fields are read as RESPONSABLE2_NOM and so on.
    QString resp2 = QStringLiteral(" ");
    for (const char *c : {"NOM", "PRENOM", "QUALITE", "ADRESSE", "NUMERO", "NUM_BOITE", "CODE_POSTAL", "LOCALITE",
                          "CODE_PAYS", "TELEPHONE1", "TELEPHONE2", "TELEPHONE3", "MAIL"})
        resp2 += QStringLiteral(", ADRESSE.RESPONSABLE2_") + QLatin1String(c);
    // The aliases keep these apart from ADRESSE.MAIL, which is read as MAIL. They are easily
    // confused: MAIL_ELEVE is the column INFO_ELEVE.MAIL, while the column INFO_ELEVE.MAIL_ELEVE
    // is read as MAIL_ELEVE2.
    l << resp2
      << QStringLiteral(" , INFO_ELEVE.MAIL AS MAIL_ELEVE, INFO_ELEVE.MAIL_ELEVE AS MAIL_ELEVE2, "
                        "INFO_ELEVE.BIBLIO_PAYE, INFO_ELEVE.TYPE_SORTIE_AUTO, INFO_ELEVE.CODE_LOGIN, "
                        "INFO_ELEVE.MAIL_PASSWORD")
      // A pupil without address or information row is still listed.
      << QStringLiteral(" from ETUDES join ELEVES on ELEVES.ELEVE_ID = ETUDES.ELEVE_ID")
      << QStringLiteral(" join CLASSE on CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE")
      << QStringLiteral(" left join ADRESSE on ADRESSE.ELEVE_ID = ELEVES.ELEVE_ID")
      << QStringLiteral(" left join INFO_ELEVE on INFO_ELEVE.ELEVE_ID = ELEVES.ELEVE_ID")
      << QStringLiteral(" where ETUDES.ANNEE_SCOLAIRE = :iAnnee");
    // The join on CLASSE is an inner one, unlike those on address and information: a study whose
    // class code has no CLASSE row is not returned.
    return l;
}

// "Rue Haute", "12" and "3" give "Rue Haute 12 bte 3"; with a blank box the text stops after the
// number.
QString AdresseDonneesEleve(const QString &adresse, const QString &numero, const QString &boite)
{
    // No address at all prints nothing, not a lone blank.
    QString texte = QString(adresse + QLatin1Char(' ') + numero).trimmed();
    if (!boite.trimmed().isEmpty())
        texte += QStringLiteral(" bte ") + boite;
    return texte;
}

} // namespace

// Compares pointers, not ids: the pupil is found only if the list holds the same object.
bool TEcole::IsEleveDansListe(const TEleve *eleve, const TEleveLines &liste) const
{
    for (const auto &ligne : liste)
        if (ligne.second == eleve)
            return true;
    return false;
}

// Adds one record per pupil to donnees, which is not emptied first. The rows come from the
// database in report order, but only those matching a pupil loaded in this school are kept. The
// caller's nomChamp turns each numeric field code into a column name, so the same filling serves
// reports with different columns.
void TEcole::RemplitDonneesEleves(TMemTable &donnees, bool avecSortis, const std::function<QString(int)> &nomChamp)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    for (const QString &ligne : LignesDonneesEleves())
        q.SQL().Add(ligne);
    if (!avecSortis) {
        // In the current year only open rows are wanted. Once the year is past, its closing has
        // given an exit date even to pupils who stayed, so those dates must count as not having
        // left.
        if (!AnneePassee) {
            q.SQL().Add(QStringLiteral(" and ETUDES.DATE_SORTIE is null"));
        } else {
            // The exit dates the year's closing writes, today's and its older form.
            q.SQL().Add(QStringLiteral(" and (ETUDES.DATE_SORTIE is null or ETUDES.DATE_SORTIE = :dFin31 "
                                       "or ETUDES.DATE_SORTIE = :dFin15)"));
            // The year is known by its first calendar year: for 2023 the dates are 31 and 15
            // August 2024. They are bound in this branch because only its SQL contains them.
            q.ParamByName(QStringLiteral("dFin31")).SetAsDateTime(TDateTime::EncodeDate(AnneeScolaire + 1, 8, 31));
            q.ParamByName(QStringLiteral("dFin15")).SetAsDateTime(TDateTime::EncodeDate(AnneeScolaire + 1, 8, 15));
        }
    }
    // The order comes last, after the optional conditions. The pupil's id at the end gives
    // namesakes in the same class a fixed order.
    q.SQL().Add(QStringLiteral(" order by ETUDES.CODE_IMPLANTATION, CLASSE.NIVEAU, ETUDES.CLASSE_CODE, "
                               "ETUDES.SOUS_CLASSE, ELEVES.NOM, ELEVES.PRENOM, ELEVES.ELEVE_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();

    // Decides whether the matricule is printed with its check digits. For the second source this
    // begins with 2016; 2015 still prints it bare.
    const bool matriculeControle =
        SourceInfoEleves == QStringLiteral("Siel (ordinaire)") ||
        (SourceInfoEleves == QStringLiteral("Siel (spécialisé)") && AnneeScolaire > 2015);
    // Read once, so every pupil's age is judged on the same day even if the run passes midnight.
    const TDateTime aujourdhui = Clock::Today();
    // Columns and report fields looked up once, not at every row: the
    // lookups cost more than the copying.
    QHash<const char *, TField *> colonnes;
    // The hash compares the addresses of the names, not their text, so only string literals, which
    // live as long as the program, may be passed. The same name at another address merely costs a
    // second lookup of the same field.
    auto colonne = [&](const char *nom) -> TField & {
        TField *&f = colonnes[nom];
        if (!f)
            f = &q.FieldByName(QLatin1String(nom));
        return *f;
    };
    auto texte = [&](const char *nom) { return colonne(nom).AsString(); };
    // A NULL date becomes a null QVariant, so the report field receives no value instead of a zero
    // date; the DATE_LIBRE test further down relies on this.
    auto date = [&](const char *nom) {
        TField &f = colonne(nom);
        return f.IsNull() ? QVariant() : QVariant(f.AsDateTime().ToDateTime());
    };
    // A code the report has no field for is skipped.
    QHash<int, int> champs;
    auto champ = [&](int code, const QVariant &valeur) {
        auto it = champs.constFind(code);
        if (it == champs.constEnd()) {
            // The result is remembered even when it is -1, so nomChamp is asked only once per
            // code, including for codes the report does not use.
            const QString nom = nomChamp(code);
            it = champs.insert(code, nom.isEmpty() ? -1 : donnees.FieldIndex(nom));
        }
        if (*it >= 0)
            donnees.SetValue(*it, valeur);
    };

    // A pupil with two rows of the year is written once.
    QSet<const TEleve *> dejaEcrits;
    for (q.First(); !q.Eof(); q.Next()) {
        // A row whose pupil is not loaded, or is loaded without a class, is passed over, since his
        // class is needed below.
        TEleve *eleve = GetEleveById(colonne("ELEVE_ID").AsInteger());
        if (!eleve || !eleve->Classe)
            continue;
        // Only the study row the pupil was loaded with.
        const TDateTime sortie =
            colonne("DATE_SORTIE").IsNull() ? TDateTime() : colonne("DATE_SORTIE").AsDateTime();
        // An open row has an empty exit date, which sorts before any real one. If the pupil was
        // loaded with an open study, a row closed on 15 November is later than his empty date and
        // is skipped. The grid is trimmed first so that padding does not rule out the right row.
        if (texte("CODE_IMPLANTATION") != eleve->Classe->CodeImplantation ||
            texte("CLASSE_CODE") != eleve->CLASSE_CODE || texte("GRILLE_CODE").trimmed() != eleve->GRILLE_CODE ||
            texte("SOUS_CLASSE") != eleve->Classe->SousClasse || sortie > eleve->DATE_SORTIE ||
            dejaEcrits.contains(eleve))
            continue;

        // Appended only after every test has passed, so a skipped row leaves no blank record
        // behind.
        donnees.Append();
        if (donnees.FieldIndex(QStringLiteral("ELEVE_ID")) >= 0)
            donnees.SetValue(QStringLiteral("ELEVE_ID"), eleve->ELEVE_ID);
        champ(17, texte("NOM"));
        champ(18, texte("PRENOM"));
        champ(39, date("NAISSANCE_DATE"));
        champ(40, texte("LIEU_NAISSANCE"));
        champ(38, texte("CODE_NATIONALITE"));
        champ(79, texte("NISS"));
        champ(22, texte("TELEPHONE"));
        champ(41, texte("CODE_PAYS_NAIS"));
        champ(16, texte("SEXE_TYPE"));
        champ(77, texte("ANCIENNE_ECOLE"));
        champ(115, texte("MAIL_ELEVE2"));
        const QString matricule = texte("MATRICULE");
        // Without a matricule the CTI_ID takes its place in the same field, and no check digits
        // are added to it.
        if (matricule.trimmed().isEmpty())
            champ(104, texte("CTI_ID"));
        else
            champ(104, matriculeControle ? AppendMod97Check(matricule) : matricule);
        const TField &naissance = colonne("NAISSANCE_DATE");
        // A pupil with no birth date is reported as "Non", the same as a minor.
        champ(107, !naissance.IsNull() && IsAdult(naissance.AsDateTime(), aujourdhui) ? QStringLiteral("Oui")
                                                                                       : QStringLiteral("Non"));
        champ(26, texte("NOM_RESP"));
        champ(27, texte("PRENOM_RESP"));
        champ(28, texte("QUALITE_RESP"));
        champ(29, AdresseDonneesEleve(texte("ADRESSE"), texte("NUMERO"), texte("NUM_BOITE")));
        champ(32, texte("CODE_POSTAL2"));
        champ(33, texte("LOCALITE"));
        champ(34, texte("TEL_DOMICILE"));
        champ(35, texte("TEL_BUREAU"));
        champ(94, texte("CODE_PAYS"));
        champ(116, texte("RESPONSABLE2_NOM"));
        champ(117, texte("RESPONSABLE2_PRENOM"));
        champ(118, texte("RESPONSABLE2_QUALITE"));
        champ(119, AdresseDonneesEleve(texte("RESPONSABLE2_ADRESSE"), texte("RESPONSABLE2_NUMERO"),
                                   texte("RESPONSABLE2_NUM_BOITE")));
        champ(120, texte("RESPONSABLE2_CODE_POSTAL"));
        champ(121, texte("RESPONSABLE2_LOCALITE"));
        champ(122, texte("RESPONSABLE2_CODE_PAYS"));
        champ(123, texte("RESPONSABLE2_TELEPHONE1"));
        champ(124, texte("RESPONSABLE2_TELEPHONE2"));
        champ(125, texte("RESPONSABLE2_TELEPHONE3"));
        champ(126, texte("RESPONSABLE2_MAIL"));
        champ(130, texte("CODE_LOGIN"));
        // Stored enciphered: the letter prints the password itself.
        champ(131, Secrets::Decrypt(texte("MAIL_PASSWORD")).trimmed());
        champ(135, texte("CODE_CARTE"));
        // The setting chooses between the address row's mail and INFO_ELEVE.MAIL; the other is not
        // used as a fallback when the chosen one is blank.
        champ(110, GlobalParams.SIEL_MAIL ? texte("MAIL") : texte("MAIL_ELEVE"));
        champ(11, texte("NIVEAU"));
        champ(14, date("INSCRIPTION_DATE"));
        champ(13, texte("CODE_RELIGION"));
        champ(100, texte("CODE_LANGUE"));
        champ(101, texte("CODE_LANGUE_2"));
        champ(102, texte("CODE_LANGUE_3"));
        champ(106, texte("CLASSE_CODE"));
        champ(99, texte("CODE_IMPLANTATION"));
        champ(12, texte("GRILLE_CODE"));
        champ(93, texte("SOUS_CLASSE"));
        champ(108, date("DATE_SORTIE"));
        const QVariant libre = date("DATE_LIBRE");
        // One column yields two fields: whether a date exists, then the date itself.
        champ(111, libre.isNull() ? QStringLiteral("Non") : QStringLiteral("Oui"));
        champ(112, libre);
        // Both lists are read on the value's lowest seven bits; outside them, nothing.
        champ(113, DecisionsCourtes.value(colonne("TYPE_RESULTAT").AsInteger() & 0x7F));
        champ(103, texte("CODE_INTEXT"));
        // The mask turns 129 into 1 and -1 into 127, so the index cannot be negative.
        champ(75,
              AbrevTypesEnseignement.value(colonne("TYPE_ENSEIGNEMENT").AsInteger() & 0x7F));
        champ(92, eleve->Classe->GetLibelle());
        // Without a titulaire the field is left unset.
        if (TProfesseur *titulaire = eleve->GetTitulaire())
            champ(105, titulaire->GetFullName());
        // Only the exact text "1" counts as paid, so a pupil without an information row is
        // reported as "Non".
        champ(109, texte("BIBLIO_PAYE") == QLatin1String("1") ? QStringLiteral("Oui") : QStringLiteral("Non"));
        // NULL is tested apart from 0, so that a pupil with no recorded choice is not printed as
        // refused permission. NULL and values other than 0, 1 and 2 leave the field unset; for 2
        // the text comes from the pupil's own exit codes.
        const TField &sortieAuto = colonne("TYPE_SORTIE_AUTO");
        if (!sortieAuto.IsNull() && sortieAuto.AsInteger() == 0)
            champ(98, QStringLiteral("Sortie non autorisée"));
        else if (!sortieAuto.IsNull() && sortieAuto.AsInteger() == 1)
            champ(98, QStringLiteral("Sortie autorisée"));
        else if (!sortieAuto.IsNull() && sortieAuto.AsInteger() == 2)
            champ(98, eleve->GetSorties()->GetCodesSortie());
        champ(136, texte("NOTES"));
        // Noted only once the record is written: a row rejected above must not block a later row
        // of the same pupil that does match.
        dejaEcrits.insert(eleve);
    }
}
