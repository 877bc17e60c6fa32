/*
 * Prepares the text for two printed documents: a pupil's follow-up history and the
 * learning-support protocol. For the history, follow-up entries and communication log rows become
 * one row type, are sorted together on a text key built from their date, and are followed by the
 * rows without a sending date. For the protocol, a record's columns become "name=value" strings,
 * with the arrangements joined into a final "Modalite". The inputs are only read, and no state is
 * kept between calls.
 */
#include "discipline/RapportsSuivi.h"

#include "discipline/Class_InfosApprentissage.h"
#include "discipline/Classe_SuiviEleve.h"
#include "model/student/Class_DocumentsEleve.h"

#include <algorithm>

namespace {

// With 'g' and 15 digits, trailing zeros are dropped: day 45566.5 gives "45566.5" and day 45566
// gives "45566", which sorts before it as a prefix. Text order equals date order only while the
// integer parts have equal length, since "9999" would sort after "10000".
QString RapportsSuiviCle(const TDateTime &moment)
{
    return QString::number(moment.Value(), 'g', 15);
}

QString RapportsSuiviDate(const TDateTime &moment)
{
    return moment.ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QString ActionDocumentSuivi(int typeCommunic)
{
    switch (typeCommunic) {
    case 1:
        return QStringLiteral("Courrier envoyé");
    case 2:
        return QStringLiteral("SMS envoyé");
    case 3:
        return QStringLiteral("Email envoyé");
    default:
        return QString();
    }
}

QList<TLigneHistoriqueSuivi> GetHistoriqueImpression(const TSuivisEleves &suivis, int eleveId,
                                                     const QList<TDocumentEleve *> &documents)
{
    // Undated rows have an empty key, which would sort first, so they are kept apart and appended
    // after the sort.
    QList<TLigneHistoriqueSuivi> dates, sansDate;
    for (int i = 0; i < suivis.Count(); ++i) {
        const TSuiviEleve *s = suivis.GetItem(i);
        if (s->ELEVE_ID != eleveId)
            continue;
        dates << TLigneHistoriqueSuivi{RapportsSuiviCle(s->DATE), QString::number(s->Id),
                                       RapportsSuiviDate(s->DATE), LibelleRapportSuivi(s->TYPE_SUIVI),
                                       s->REMARQUE};
    }
    // Unlike the entries above, the log rows are not filtered by pupil: the caller must pass this
    // pupil's only.
    for (const TDocumentEleve *d : documents) {
        TLigneHistoriqueSuivi ligne{QString(), QString::number(d->Id), QString(),
                                    ActionDocumentSuivi(d->TYPE_COMMUNIC), d->GetLibelle()};
        // A row never sent has no date to be read: it is printed last, without one.
        if (d->DATE_ENVOI.IsZero()) {
            sansDate << ligne;
            continue;
        }
        ligne.Cle = RapportsSuiviCle(d->DATE_ENVOI);
        ligne.Date = RapportsSuiviDate(d->DATE_ENVOI);
        dates << ligne;
    }
    // Equal keys keep their insertion order, so an entry precedes a log row of the same moment.
    std::stable_sort(
        dates.begin(), dates.end(),
        [](const TLigneHistoriqueSuivi &a, const TLigneHistoriqueSuivi &b) { return a.Cle < b.Cle; });
    return dates + sansDate;
}

QString ModaliteProtocole(const QString &materiel, const QString &organisationnel, const QString &pedagogique)
{
    const QString paragraphe = QStringLiteral("\r\n\r\n");
    QString texte;
    // Trimming serves only the test; the text goes in as typed. The first two sections end with a
    // blank line even when nothing follows.
    if (!materiel.trimmed().isEmpty())
        texte = QStringLiteral("Aménagements matériels et limites :") + paragraphe + materiel + paragraphe;
    if (!organisationnel.trimmed().isEmpty())
        texte += QStringLiteral("Aménagements organisationnels et limites :") + paragraphe + organisationnel +
                 paragraphe;
    if (!pedagogique.trimmed().isEmpty())
        texte += QStringLiteral("Aménagements pédagogiques et limites :") + paragraphe + pedagogique;
    return texte;
}

QStringList ValeursProtocole(const TInfoApprentissage *info)
{
    if (!info)
        return {QStringLiteral("Modalite=")};
    // Each pair joins a column prefix to a name suffix: "MEDICAL" reads MEDICAL_TELEPHONE and
    // fills "TelMedical". The table's order is the output order.
    static const struct
    {
        const char *colonne, *nom;
    } partenaires[] = {{"MEDICAL", "Medical"},
                       {"PARAMEDICAL", "ParaMedical"},
                       {"PSYCHOMEDICAL", "PsychoMedical"},
                       {"AVIQ", "Aviq"},
                       {"PHARE", "Phare"}};
    QStringList valeurs;
    for (const auto &p : partenaires) {
        const QString c = QLatin1String(p.colonne) + QLatin1Char('_');
        const QString n = QLatin1String(p.nom);
        const auto texte = [info, &c](const char *x) -> QString { return info->Texte(c + QLatin1String(x)); };
        valeurs << QStringLiteral("Nom") + n + QLatin1Char('=') + texte("DENOMINATION")
                << QStringLiteral("Adresse") + n + QLatin1Char('=') + texte("ADRESSE") +
                       QStringLiteral(" - ") + texte("CODE_POSTAL") + QLatin1Char(' ') + texte("LOCALITE")
                << QStringLiteral("Tel") + n + QLatin1Char('=') + texte("TELEPHONE")
                << QStringLiteral("Fax") + n + QLatin1Char('=') + texte("FAX")
                << QStringLiteral("Email") + n + QLatin1Char('=') + texte("EMAIL")
                << QStringLiteral("Contact") + n + QLatin1Char('=') + texte("CONTACT");
        if (n == QLatin1String("Aviq") || n == QLatin1String("Phare"))
            valeurs << QStringLiteral("Direction") + n + QLatin1Char('=') + texte("RESPONSABLE");
    }
    // The value can contain CR LF, so one list item is not necessarily one line.
    valeurs << QStringLiteral("Modalite=") +
                   ModaliteProtocole(info->Texte(QStringLiteral("AMENAGEMENT_MATERIEL")),
                                     info->Texte(QStringLiteral("AMENAGEMENT_ORGANISAT")),
                                     info->Texte(QStringLiteral("AMENAGEMENT_PEDA")));
    return valeurs;
}
